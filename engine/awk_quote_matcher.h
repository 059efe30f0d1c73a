// The pattern component as the engine's quote test. Header-only, so the engine library itself
// stays free of the pattern engine; the tools and the window both pass one to the run.
#pragma once

#include <utility>

#include "engine/quote_matcher.h"
#include "engine/text_reader.h"
#include "regex/awkstr.h"

namespace engine {

class TAWKStrQuoteMatcher : public TQuoteMatcher {
public:
    explicit TAWKStrQuoteMatcher(const TAWKStr& awk) : awk_(awk) {}
    // No further than the reader keeps of a line (kLineKeep), however the line came: the
    // matcher's memory grows with the text it is given.
    int32_t Match(std::string_view line) const override {
        return awk_.MatchLine(line.substr(0, kLineKeep));
    }
    int32_t MatchCancellable(std::string_view line,
                             const std::atomic<bool>& cancel) const override {
        int32_t start, length;
        return awk_.MatchLine(line.substr(0, kLineKeep), start, length, &cancel);
    }

private:
    const TAWKStr& awk_;
};

// The same over a pattern taken from a component (TAWKStr::Pattern), which it holds: a run on a
// thread of its own matches with the automaton already compiled, whatever the component does
// meanwhile.
class TAWKPatternQuoteMatcher : public TQuoteMatcher {
public:
    explicit TAWKPatternQuoteMatcher(TAWKPattern pattern) : pattern_(std::move(pattern)) {}
    int32_t Match(std::string_view line) const override {
        return pattern_.MatchLine(line.substr(0, kLineKeep));
    }
    int32_t MatchCancellable(std::string_view line,
                             const std::atomic<bool>& cancel) const override {
        int32_t start, length;
        return pattern_.MatchLine(line.substr(0, kLineKeep), start, length, &cancel);
    }

private:
    TAWKPattern pattern_;
};

}  // namespace engine
