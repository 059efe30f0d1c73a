// The system's CP932 texts and the file system's paths as the window shows them, and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace app {

QString Show(std::string_view cp932);
// A path's bytes as the window shows them (PathForDisplay).
QString ShowPath(const std::string& path);
// A message whose "%s" stands for a path: the path is shown as the file system names it.
QString ShowWithPath(const std::string& cp932Format, const std::string& path);
// A path chosen in a dialog as the file system's bytes.
std::string PathBytes(const QString& path);
// A tip that names paths or texts from the logs, for QToolTip or setToolTip, which take a text
// for rich text when it looks like markup: such a text is given as rich text that shows it as
// written (markup would load the pictures it names). Any other text is returned as it is.
QString PlainTip(const QString& text);

}  // namespace app
