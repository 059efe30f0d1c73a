/*
 * Turns CP932 message bytes and file-system path bytes into the QStrings the window shows, turns
 * dialog paths back into bytes, and escapes outside text for tooltips and chart labels.
 */
#include "app/shown_text.h"

#include <QFile>
#include <QTextDocument>

#include "app/path_display.h"
#include "exports/svg_charts.h"
#include "sjis/convert.h"

namespace app {

QString Show(std::string_view cp932) {
    return QString::fromStdString(sjis::Cp932ToUtf8(cp932));
}

QString ShowPath(const std::string& path) {
    return QString::fromStdString(PathForDisplay(path));
}

// Only the first "%s" is replaced, and the path between the two halves is shown as a path rather
// than decoded as CP932; a format without "%s" is shown whole.
QString ShowWithPath(const std::string& cp932Format, const std::string& path) {
    const size_t at = cp932Format.find("%s");
    if (at == std::string::npos) return Show(cp932Format);
    return Show(cp932Format.substr(0, at)) + ShowPath(path) + Show(cp932Format.substr(at + 2));
}

std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString PlainTip(const QString& text) {
    // Text that would be shown plain is left as it is: tooltips wrap rich text.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString ChartLabel(std::string_view utf8) {
    return QString::fromStdString(exports::XmlEscape(utf8));
}

QString ChartLabel(const QString& text) {
    // toStdString gives UTF-8, the form the other overload takes.
    return ChartLabel(text.toStdString());
}

}  // namespace app
