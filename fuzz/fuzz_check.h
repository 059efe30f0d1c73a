// What the harnesses share: a check that stops the run like a crash, so that libFuzzer keeps the
// input, and the way an input is cut into pieces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// A broken invariant: print it and abort (libFuzzer and the replay driver both report SIGABRT).
#define VELK_FUZZ_CHECK(cond)                                                             \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace velk_fuzz {

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The bytes before the first `sep` go to head, the ones after it to tail; without `sep` all of
// them are the head and the tail is empty.
inline void SplitAt(std::string_view in, char sep, std::string_view& head, std::string_view& tail) {
    const size_t at = in.find(sep);
    head = in.substr(0, at);
    tail = at == std::string_view::npos ? std::string_view() : in.substr(at + 1);
}

// Every piece between separators, empty ones included ("a\0\0b" gives "a", "", "b").
inline std::vector<std::string_view> SplitAll(std::string_view in, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        const size_t at = in.find(sep);
        out.push_back(in.substr(0, at));
        if (at == std::string_view::npos) return out;
        in.remove_prefix(at + 1);
    }
}

// Whether value is one of the arguments, or follows the first '=' of a "--name=value" one: where
// a parser's answer may have come from.
inline bool Given(const std::vector<std::string>& args, const std::string& value) {
    for (const std::string& a : args) {
        if (a == value) return true;
        const size_t eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos &&
            a.compare(eq + 1, std::string::npos, value) == 0)
            return true;
    }
    return false;
}

// The input of the pattern harnesses: one byte of switches (bit 0 fuzzy characters, bit 1
// synonyms), the pattern up to the first NUL, then the text. The scanner reads a NUL as the end
// of a pattern, so cutting there loses nothing. False for an empty input.
struct PatternInput {
    bool fuzzy = false, synonyms = false;
    std::string_view pattern, text;
};

inline bool ReadPatternInput(const uint8_t* data, size_t size, PatternInput& in) {
    if (size == 0) return false;
    in.fuzzy = data[0] & 1;
    in.synonyms = data[0] & 2;
    SplitAt(Bytes(data + 1, size - 1), '\0', in.pattern, in.text);
    return true;
}

}  // namespace velk_fuzz
