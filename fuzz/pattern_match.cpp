// Pattern bytes -> TAWKStr (both dictionary switches) -> Match on text bytes, with both line
// separators.
//
// Input: see velk_fuzz::PatternInput.
//
// Checks: a pattern either compiles or raises ERegExpParser (nothing else); after a failure the
// empty pattern is in force and every text matches at 1 with length 0; a match lies on character
// boundaries inside the text before its first NUL and does not depend on where the text lies;
// setting the same pattern again is a cache hit and gives the same answers.
#include <string>

#include "fuzz/fuzz_check.h"
#include "regex/awkstr.h"
#include "sjis/sjis.h"

namespace {

// Whether byte offset `at` of text starts a character (or is its end), reading as the matcher
// does: a lead byte takes the next byte, a lead byte at the very end is a character alone.
bool OnBoundary(std::string_view text, size_t at) {
    size_t p = 0;
    while (p < at)
        p += (sjis::IsLeadByte(static_cast<unsigned char>(text[p])) && p + 1 < text.size()) ? 2 : 1;
    return p == at;
}

struct Answer {
    int32_t result, start, length;
    bool operator==(const Answer&) const = default;
};

Answer Ask(const TAWKStr& awk, std::string_view text) {
    Answer a{};
    a.result = awk.Match(text, a.start, a.length);
    return a;
}

void CheckAnswer(const Answer& a, std::string_view text) {
    const std::string_view seen = text.substr(0, text.find('\0'));
    VELK_FUZZ_CHECK(a.result == a.start);
    if (a.result == 0) {
        VELK_FUZZ_CHECK(a.length == 0);
        return;
    }
    VELK_FUZZ_CHECK(a.start >= 1 && a.length >= 0);
    const size_t from = static_cast<size_t>(a.start - 1), to = from + static_cast<size_t>(a.length);
    VELK_FUZZ_CHECK(to <= seen.size());
    VELK_FUZZ_CHECK(OnBoundary(seen, from) && OnBoundary(seen, to));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velk_fuzz::PatternInput in;
    if (!velk_fuzz::ReadPatternInput(data, size, in)) return 0;
    const std::string_view pattern = in.pattern, text = in.text;

    TAWKStr awk;
    awk.SetUseFuzzyCharDic(in.fuzzy);
    awk.SetUseSynonymDic(in.synonyms);
    const bool plain = !in.fuzzy && !in.synonyms;
    bool compiled = true;
    try {
        awk.SetRegExp(std::string(pattern));
    } catch (const ERegExpParser& e) {
        compiled = false;
        VELK_FUZZ_CHECK(!e.Message().empty());
        VELK_FUZZ_CHECK(e.ErrorPos >= 1);
        // Without a dictionary the position is in the pattern as written (or just past it).
        if (plain && pattern.size() < 0xFFFF) VELK_FUZZ_CHECK(e.ErrorPos <= pattern.size() + 1);
    }
    VELK_FUZZ_CHECK(awk.RegExp() == (compiled ? pattern : std::string_view()));

    for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
        awk.SetLineSeparator(sep);
        const Answer a = Ask(awk, text);
        CheckAnswer(a, text);
        // The answer depends on the bytes only, not on where they lie (or on a view without data).
        VELK_FUZZ_CHECK(Ask(awk, std::string(text)) == a);
        if (!compiled) VELK_FUZZ_CHECK(a == (Answer{1, 1, 0}));
    }

    if (compiled) {
        const Answer before = Ask(awk, text);
        const int compiles = awk.CompileCount();
        awk.SetRegExp(std::string(pattern));
        VELK_FUZZ_CHECK(awk.CompileCount() == compiles);
        VELK_FUZZ_CHECK(Ask(awk, text) == before);
    }
    return 0;
}
