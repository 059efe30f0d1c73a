// The pattern component as the test of a search in titles and bodies. A line that holds none of
// the pattern's required literals (regex/required_literals.h) is passed over after one substring
// search, which runs far faster than the automaton's walk; every other line goes to the
// automaton, which alone decides. So a search for a pattern with few hits costs little more
// than reading the lines. Header-only, as the quote test is.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/quote_matcher.h"
#include "engine/text_reader.h"
#include "regex/awkstr.h"
#include "regex/required_literals.h"

namespace engine {

class TAWKStrSearchMatcher : public TQuoteMatcher {
public:
    // awk holds the pattern whose CP932 text is pattern.
    TAWKStrSearchMatcher(const TAWKStr& awk, std::string_view pattern)
        : awk_(awk), literals_(RequiredLiterals(pattern)) {
        // Built once: a search per line then costs no set-up, and skips by the literal's length.
        for (const std::string& literal : literals_)
            searchers_.emplace_back(literal.begin(), literal.end());
    }
    TAWKStrSearchMatcher(const TAWKStrSearchMatcher&) = delete;
    TAWKStrSearchMatcher& operator=(const TAWKStrSearchMatcher&) = delete;
    int32_t Match(std::string_view line) const override {
        line = line.substr(0, kLineKeep);
        if (!literals_.empty() && !HoldsALiteral(line)) return 0;
        return awk_.MatchLine(line);
    }

private:
    bool HoldsALiteral(std::string_view line) const {
        for (const auto& searcher : searchers_)
            if (std::search(line.begin(), line.end(), searcher) != line.end()) return true;
        return false;
    }

    const TAWKStr& awk_;
    const std::vector<std::string> literals_;
    std::vector<std::boyer_moore_horspool_searcher<std::string::const_iterator>> searchers_;
};

}  // namespace engine
