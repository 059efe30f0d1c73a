// Every text of the log folder browser, written once in UTF-8 and held as CP932.
#include "aircraft/texts.h"

#include "sjis/convert.h"

namespace aircraft::text {

// Each name here is one that texts.h declares. Halfwidth katakana (ﾌｧｲﾙ, ｷｬﾝｾﾙ) take one byte in
// CP932 and fullwidth forms (＞, ）) take two, so the spelling here fixes the bytes that get shown.
VELK_CP932_TEXT(FileCannotOpen, "ﾌｧｲﾙ %s は開けません")
VELK_CP932_TEXT(FolderCannotOpen, "ﾌｫﾙﾀﾞ %s は開けません")
VELK_CP932_TEXT(NoGlobalDat, "指定されたAirCraft 97本体フォルダにGlobal.Datが見つかりません")
VELK_CP932_TEXT(LogFolderNotFound, "ログフォルダ %s が見つかりません")
VELK_CP932_TEXT(NoDriveInPrefix, "ドライブ %s がWineプレフィックス %s にありません")

VELK_CP932_TEXT(Caption, " AirCraft97 ログフォルダ 指定")
VELK_CP932_TEXT(FolderLabel, "AirCraft97 フォルダ")
VELK_CP932_TEXT(BrowseButton, "参照(&R)")
VELK_CP932_TEXT(BrowseTitle, "フォルダの選択")
VELK_CP932_TEXT(Ascending, "昇順")
VELK_CP932_TEXT(Descending, "降順")
VELK_CP932_TEXT(ColumnForumName, "ﾌｫｰﾗﾑ名")
VELK_CP932_TEXT(ColumnRoomName, "会議室名")
VELK_CP932_TEXT(HintMainFolder, "AirCraft 97本体ﾌｫﾙﾀﾞ")
VELK_CP932_TEXT(HintBrowse, "AirCraft 97本体ﾌｫﾙﾀﾞの参照･指定")
VELK_CP932_TEXT(HintForums, "ﾌｫｰﾗﾑ・PATIOの指定")
VELK_CP932_TEXT(HintRooms, "会議室の指定")
VELK_CP932_TEXT(HintOk, "指定されたﾛｸﾞﾌｧｲﾙを設定します")
VELK_CP932_TEXT(HintCancel, "ｷｬﾝｾﾙ")
VELK_CP932_TEXT(OkButton, "&OK")

VELK_CP932_TEXT(MesLogHeader, "番号　発言 (未読) 　最新　　会議室名")
VELK_CP932_TEXT(FullWidthGreater, "＞")
VELK_CP932_TEXT(FullWidthCloseParen, "）")

std::string Substitute(const std::string& fmt, std::string_view arg) {
    // '%' (0x25) is never the second byte of a CP932 character.
    const size_t at = fmt.find("%s");
    // A format without "%s" comes back unchanged.
    if (at == std::string::npos) return fmt;
    // Only the first "%s" is replaced. For "ﾌｧｲﾙ %s は開けません" and "A.LOG" this keeps the bytes
    // before it, adds the arg, then skips the two marker bytes. NoDriveInPrefix's two slots take
    // two calls, drive first.
    std::string out(fmt, 0, at);
    out.append(arg);
    out.append(fmt, at + 2);
    return out;
}

}  // namespace aircraft::text
