// The table-driven matcher against the walk of the sorted transition lists, and the search that
// follows every run at once from the first start: for every pattern and text the three must give
// the same answer, with both line separators; a text without LF also as a line (MatchLine).
//
// Input: see velk_fuzz::PatternInput. The text is tried whole and line by line (split at LF, as
// a caller with LF line ends would), each line also without its last byte, which leaves lines
// that end in a lone lead byte or a CR. The
// list walk restarts at every position with no shortcut, so it is quadratic in a failing search
// by design: a piece longer than 256 bytes is tried in slices of that size (long enough for
// the table-driven matcher to switch to following every run at once).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "regex/awkstr.h"

namespace {

void Compare(const TAWKStr& awk, std::string_view text) {
    int32_t s1, l1, s2, l2, s3, l3;
    const int32_t r1 = awk.Match(text, s1, l1);
    const int32_t r2 = awk.MatchByLists(text, s2, l2);
    const int32_t r3 = awk.MatchAllRuns(text, s3, l3);
    if (r1 != r2 || s1 != s2 || l1 != l2 || r3 != r2 || s3 != s2 || l3 != l2) {
        std::fprintf(stderr, "table %d %d, lists %d %d, all runs %d %d (separator %s)\n", s1, l1,
                     s2, l2, s3, l3, awk.LineSeparator() == mcls_LF ? "LF" : "CR");
        __builtin_trap();
    }
    // A text without LF is a line: the line search must answer as the search of any text.
    if (text.find('\n') == std::string_view::npos) {
        int32_t s4, l4;
        const int32_t r4 = awk.MatchLine(text, s4, l4);
        if (r4 != r1 || s4 != s1 || l4 != l1) {
            std::fprintf(stderr, "table %d %d, as a line %d %d\n", s1, l1, s4, l4);
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velk_fuzz::PatternInput in;
    if (!velk_fuzz::ReadPatternInput(data, size, in)) return 0;
    const std::string_view pattern = in.pattern, text = in.text;

    TAWKStr awk;
    awk.SetUseFuzzyCharDic(in.fuzzy);
    awk.SetUseSynonymDic(in.synonyms);
    try {
        awk.SetRegExp(std::string(pattern));
    } catch (const ERegExpParser&) {
        // The empty pattern is in force; the two matchers must still agree on it.
    }
    std::vector<std::string_view> pieces = velk_fuzz::SplitAll(text, '\n');
    if (pieces.size() > 1) pieces.push_back(text);
    constexpr size_t kSlice = 256;
    for (size_t i = 0; i < pieces.size(); ++i) {
        while (pieces[i].size() > kSlice) {
            pieces.push_back(pieces[i].substr(kSlice));
            pieces[i] = pieces[i].substr(0, kSlice);
        }
    }
    for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
        awk.SetLineSeparator(sep);
        for (std::string_view piece : pieces) {
            Compare(awk, piece);
            if (!piece.empty()) Compare(awk, piece.substr(0, piece.size() - 1));
        }
    }
    return 0;
}
