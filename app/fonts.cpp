#include "app/fonts.h"

#include <QFontInfo>

namespace app {

namespace {

QFont Font(const QString& family) {
    QFont font(family);
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace

QFont ProportionalFont() { return Font(QStringLiteral("IPAPGothic")); }

QFont FixedFont() {
    QFont font = Font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

bool FixedFontResolved() { return QFontInfo(FixedFont()).family() == QStringLiteral("IPAGothic"); }

}  // namespace app
