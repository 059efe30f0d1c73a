// The quote test the post builder needs from outside the engine: anything with Match.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace engine {

class TQuoteMatcher {
public:
    virtual ~TQuoteMatcher() = default;
    // The 1-based start of the first match of the quote-line pattern in line, or 0. A line is
    // quoted when the result is greater than 0. The line is passed as the reader keeps it (the
    // whole line, or the first kLineKeep bytes of a longer one), so it never holds a CR or an
    // LF; a matcher may take a NUL byte as the end of its text.
    virtual int32_t Match(std::string_view line) const = 0;
    // The same in a run that may be cancelled: a matcher whose search can take long gives up
    // once cancel is true, returning -1. Looking at the flag costs a search nothing it would
    // notice (a few times in a long search, never per character); by default the search is
    // short and never gives up.
    virtual int32_t MatchCancellable(std::string_view line, const std::atomic<bool>& cancel) const {
        (void)cancel;
        return Match(line);
    }
};

}  // namespace engine
