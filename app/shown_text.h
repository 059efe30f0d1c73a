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

// Text from outside (a log's names, titles and words, a file's path) as a tooltip shows it as
// written. A tooltip reads text that looks like markup as rich text: "<b>" would be drawn bold,
// and <img src=/dev/zero> read until memory runs out.
QString PlainTip(const QString& text);
// The same for a chart's names, titles and labels (UTF-8), which the charts always read as rich
// text: markup escaped, and control characters as U+FFFD, as the exports' charts show them (a
// saved SVG holds the labels' text, and XML has no place for most of them).
QString ChartLabel(std::string_view utf8);
QString ChartLabel(const QString& text);

}  // namespace app
