// How a path is shown. Paths are the file system's bytes, never converted; a name copied from an
// old PC is CP932 rather than UTF-8, so each name of the path is read as UTF-8 where it is
// well-formed UTF-8 and as CP932 where it is not. The window and the exports show paths so.
#pragma once

#include <string>
#include <string_view>

namespace sjis {

// The path in UTF-8 for display, '/' by '/'. Not reversible: keep the bytes for every file use.
std::string PathToUtf8(std::string_view bytes);

}  // namespace sjis
