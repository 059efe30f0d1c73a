// Every text of the log folder browser that a user can see, as CP932 bytes, written once in
// texts.cpp. "%s" stands for a path.
#pragma once

#include <string>
#include <string_view>

namespace aircraft::text {

const std::string& FileCannotOpen();    // "ﾌｧｲﾙ %s は開けません"
const std::string& FolderCannotOpen();  // "ﾌｫﾙﾀﾞ %s は開けません"
const std::string&
NoGlobalDat();  // "指定されたAirCraft 97本体フォルダにGlobal.Datが見つかりません"
const std::string& LogFolderNotFound();  // "ログフォルダ %s が見つかりません"
// "ドライブ %s がWineプレフィックス %s にありません": the drive ("C:"), then the prefix.
const std::string& NoDriveInPrefix();

// The dialog's fixed texts.
const std::string& Caption();          // " AirCraft97 ログフォルダ 指定"
const std::string& FolderLabel();      // "AirCraft97 フォルダ"
const std::string& BrowseButton();     // "参照(&R)"
const std::string& BrowseTitle();      // "フォルダの選択"
const std::string& Ascending();        // "昇順"
const std::string& Descending();       // "降順"
const std::string& ColumnForumName();  // "ﾌｫｰﾗﾑ名"
const std::string& ColumnRoomName();   // "会議室名"
const std::string& HintMainFolder();   // "AirCraft 97本体ﾌｫﾙﾀﾞ"
const std::string& HintBrowse();       // "AirCraft 97本体ﾌｫﾙﾀﾞの参照･指定"
const std::string& HintForums();       // "ﾌｫｰﾗﾑ・PATIOの指定"
const std::string& HintRooms();        // "会議室の指定"
const std::string& HintOk();           // "指定されたﾛｸﾞﾌｧｲﾙを設定します"
const std::string& HintCancel();       // "ｷｬﾝｾﾙ"
const std::string& OkButton();         // "&OK"

// Catalogue markers.
const std::string& MesLogHeader();         // the 36-byte header line of MES.LOG
const std::string& FullWidthGreater();     // "＞"
const std::string& FullWidthCloseParen();  // "）"

// fmt with its first "%s" replaced by arg.
std::string Substitute(const std::string& fmt, std::string_view arg);

}  // namespace aircraft::text
