#include "app/shown_text.h"

#include <QFile>
#include <QTextDocument>

#include "app/path_display.h"
#include "sjis/convert.h"

namespace app {

QString Show(std::string_view cp932) {
    return QString::fromStdString(sjis::Cp932ToUtf8(cp932));
}

QString ShowPath(const std::string& path) {
    return QString::fromStdString(PathForDisplay(path));
}

QString ShowWithPath(const std::string& cp932Format, const std::string& path) {
    const size_t at = cp932Format.find("%s");
    if (at == std::string::npos) return Show(cp932Format);
    return Show(cp932Format.substr(0, at)) + ShowPath(path) + Show(cp932Format.substr(at + 2));
}

std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString PlainTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

}  // namespace app
