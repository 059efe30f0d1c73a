// The pattern component as the engine's quote test. Header-only, so the engine library itself
// stays free of the pattern engine; the tools and the window both pass one to the run.
#pragma once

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
        return awk_.Match(line.substr(0, kLineKeep));
    }
    int32_t MatchCancellable(std::string_view line,
                             const std::atomic<bool>& cancel) const override {
        int32_t start, length;
        return awk_.Match(line.substr(0, kLineKeep), start, length, &cancel);
    }

private:
    const TAWKStr& awk_;
};

}  // namespace engine
