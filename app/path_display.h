// How the window shows a path: as the exports do (sjis::PathToUtf8), each name read as UTF-8 where
// it is well-formed UTF-8 and as CP932 where it is not.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The path in UTF-8 for display, '/' by '/'. Not reversible: keep the bytes for every file use.
std::string PathForDisplay(std::string_view bytes);

}  // namespace app
