// The window's two fonts: "ＭＳ Ｐゴシック" becomes IPAPGothic, "FixedSys" and "ＭＳ ゴシック" become
// IPAGothic, both 12 pixels high.
#pragma once

#include <QFont>

namespace app {

QFont ProportionalFont();
// The report's columns line up only in a monospaced font whose full-width glyphs take two
// columns: IPAGothic.
QFont FixedFont();
// Whether the fixed font resolves to IPAGothic on this machine (the package may be missing).
bool FixedFontResolved();

}  // namespace app
