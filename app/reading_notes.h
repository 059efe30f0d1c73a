// What the window says of how each log of a run was read: the encoding, in its list row's
// tooltip, and what became 〓, in a line under the report (never in the report's bytes).
#pragma once

#include <string>

#include "engine/log_encoding.h"

namespace app {

// CP932: "UTF-8 (BOM付き) として読み込みました" and the like.
std::string ReadingTip(const engine::TLogReading& reading);
// CP932: "Shift-JISにない文字 3 個 (最初は 12 行目) を〓で表示", with the invalid sequences
// too; empty when nothing became 〓.
std::string ReadingNote(const engine::TLogReading& reading);

}  // namespace app
