// The quote-line pattern in force: the matcher and the last pattern it accepted.
#pragma once

#include <string>

#include "engine/awk_quote_matcher.h"
#include "regex/awkstr.h"

namespace app {

class TQuotePattern {
public:
    TQuotePattern();  // the empty pattern, as the matcher is created

    // Gives text to the matcher. Accepted: it becomes QuotePattern(), true. Rejected (any
    // failure): the matcher gets back the pattern in force before, QuotePattern() is unchanged,
    // false.
    bool Apply(const std::string& cp932Text);

    // The stored pattern at start-up. Rejected: the default pattern is put in force and the
    // matcher's message (CP932) is returned, so the caller can show it; accepted: empty.
    std::string Load(const std::string& cp932Stored);

    const std::string& QuotePattern() const { return pattern_; }
    const engine::TQuoteMatcher& Matcher() const { return matcher_; }
    // The matcher's pattern in force, compiled, for a run on another thread.
    TAWKPattern Compiled() const { return awk_.Pattern(); }

private:
    TAWKStr awk_;
    std::string pattern_;
    engine::TAWKStrQuoteMatcher matcher_{awk_};
};

}  // namespace app
