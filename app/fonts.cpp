#include "app/fonts.h"

#include <QFontDatabase>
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

const QStringList& FixedFamilies() {
    static const QStringList families{
        QStringLiteral("IPAGothic"),  QStringLiteral("Noto Sans Mono CJK JP"),
        QStringLiteral("VL Gothic"),  QStringLiteral("TakaoGothic"),
        QStringLiteral("Ume Gothic"),
    };
    return families;
}

QString ChooseFixedFamily(const QStringList& installed) {
    for (const QString& family : FixedFamilies())
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    return QString();
}

QFont FixedFont() {
    // Asked by name alone, a missing face is replaced by the font matcher's first Japanese
    // face, which is as a rule proportional.
    static const QString chosen = ChooseFixedFamily(QFontDatabase::families());
    QFont font = Font(chosen.isEmpty() ? FixedFamilies().first() : chosen);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

bool FixedFontResolved() {
    return FixedFamilies().contains(QFontInfo(FixedFont()).family(), Qt::CaseInsensitive);
}

}  // namespace app
