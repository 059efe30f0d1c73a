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
const std::string& ReportFontMissing();  // once at start when no monospaced Japanese face is
const std::string& NoRunResult();        // CSV, JSON or HTML asked for when no run has a result
const std::string& RunCancelled();  // the note line after a run stopped by ｷｬﾝｾﾙ or Esc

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
