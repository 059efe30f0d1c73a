// The window's two fonts: "ＭＳ Ｐゴシック" becomes IPAPGothic, "FixedSys" and "ＭＳ ゴシック"
// become IPAGothic, both 12 pixels high. Without IPAGothic the report takes another installed
// monospaced Japanese face before anything proportional.
#pragma once

#include <QFont>
#include <QStringList>

namespace app {

QFont ProportionalFont();
// The report's faces, best first: monospaced, each full-width glyph exactly two columns, so the
// report's columns line up in any of them.
const QStringList& FixedFamilies();
// The first of FixedFamilies among installed (family names as the font database gives them,
// letter case ignored); empty when none is.
QString ChooseFixedFamily(const QStringList& installed);
// The report's font: the first installed of FixedFamilies, else whatever monospaced face the
// font matcher offers for IPAGothic.
QFont FixedFont();
// Whether the report's font resolves to one of FixedFamilies on this machine.
bool FixedFontResolved();

}  // namespace app
