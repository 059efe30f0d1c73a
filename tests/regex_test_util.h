// Small helpers shared by the pattern engine's tests.
#pragma once

#include <string>

#include "regex/scanner.h"
#include "sjis/convert.h"

// CP932 bytes of a UTF-8 literal.
inline std::string S(const char* utf8) { return sjis::Cp932(utf8); }

// Runs fn and returns "message@position" of the ERegExpParser it raises (message in UTF-8),
// or "no error".
template <class Fn>
std::string ErrorOf(Fn fn) {
    try {
        fn();
    } catch (const ERegExpParser& e) {
        return sjis::Cp932ToUtf8(e.Message()) + "@" + std::to_string(e.ErrorPos);
    }
    return "no error";
}
