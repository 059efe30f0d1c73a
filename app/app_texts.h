// Every text of the window's logic that a user can see, as CP932, written once in app_texts.cpp.
#pragma once

#include <string>

namespace app::text {

const std::string& CannotWrite();      // "%s に書き込めません"
const std::string& NotADate();         // "'%s' は日付ではありません"
const std::string& BadPattern();       // "正規表現が不正です"
const std::string& AppTitle();         // "Velk Tarnel Ver 0.02": captions every message box
const std::string& AboutText();        // "Ｖｅｌｋ Tarnel for AirCraft 97" CR LF "  Ver 0.02"
const std::string& NoHelpViewer();     // F1 when the desktop has nothing to show the help file
const std::string& ReportFontMissing();  // once at start when no monospaced Japanese face is there
const std::string& NoRunResult();        // CSV, JSON or HTML asked for when no run has a result
const std::string& RunCancelled();  // the note line after a run stopped by ｷｬﾝｾﾙ or Esc

// Under the line that names another user's Velk.INI, once at start: "%s" where the settings go.
const std::string& PassedOverKeptIn();  // "読み込まず、書き換えもしません。設定は %s に保存します"
const std::string& PassedOverNotKept();  // "読み込まず、書き換えもしません。設定は保存しません"

// Said once at start when the single instance passes over a folder ("%s" a path): why, then
// which folder serves instead, or that this window runs on its own.
const std::string& FolderOfOtherUser();   // "%s は他のﾕｰｻﾞｰのものです"
const std::string& FolderOpenToOthers();  // "%s には他のﾕｰｻﾞｰも書き込めます"
const std::string& FolderNotPrivate();    // "%s のｱｸｾｽ権が 0700 ではありません"
const std::string& FolderIsLink();        // "%s はｼﾝﾎﾞﾘｯｸﾘﾝｸです"
const std::string& FolderIsNoFolder();    // "%s はﾌｫﾙﾀﾞではありません"
const std::string& FolderCannotMake();    // "%s を作成できません"
const std::string& FolderTakesNoLock();   // "%s にﾛｯｸを作成できません"
const std::string& InstanceFallback();    // "二重起動の確認には代わりに %s を使います"
const std::string& InstanceUnguarded();   // this window runs on its own, and what follows

// How a log was read, after a run: its row's tooltip ("%s" the encoding) and the note under the
// report of what became 〓 ("%s" the count, then the line).
const std::string& ReadAsTip();        // "%s として読み込みました"
const std::string& Utf8WithBom();      // "UTF-8 (BOM付き)"
const std::string& NoFormNote();       // "Shift-JISにない文字 %s 個"
const std::string& InvalidNote();      // "不正なﾊﾞｲﾄ列 %s 個"
const std::string& FirstOnLineNote();  // " (最初は %s 行目)"
const std::string& NoteSeparator();    // "、"
const std::string& ShownAsGetaNote();  // " を〓で表示"

// The general error handler's rule: a "." is appended when the message's last byte compares
// greater than "." (as every message ending in a Japanese character or a letter does).
std::string WithClosingDot(const std::string& cp932Message);

}  // namespace app::text
