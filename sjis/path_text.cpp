#include "sjis/path_text.h"

#include "sjis/convert.h"

namespace sjis {

namespace {

bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

std::string PathToUtf8(std::string_view bytes) {
    // '/' is never part of a CP932 character, so the names can be cut apart on it.
    std::string shown;
    shown.reserve(bytes.size());
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('/', start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view name = bytes.substr(start, end - start);
        if (IsUtf8(name))
            shown.append(name);
        else
            shown += Cp932ToUtf8(name);
        if (end == bytes.size()) break;
        shown += '/';
        start = end + 1;
    }
    return shown;
}

}  // namespace sjis
