// The run's inputs gathered from the window's state.
#include "app/tally_request.h"

namespace app {

// The matcher is stored by pointer only, so it must outlive every use of the request; TTallyJob
// clears it and uses a matcher of its own.
engine::TallyRequest BuildTallyRequest(const TLogFileList& list, int tallyKind, int periodMode,
                                       const MainSettings& ranges,
                                       const engine::TQuoteMatcher& matcher) {
    engine::TallyRequest request;
    request.CheckedFiles = list.CheckedPaths();
    request.TallyKind = tallyKind;
    request.PeriodMode = periodMode;
    request.DateFrom = ranges.DateFrom;
    request.DateTo = ranges.DateTo;
    request.NumberFrom = ranges.NumberFrom;
    request.NumberTo = ranges.NumberTo;
    request.QuoteMatcher = &matcher;
    return request;
}

}  // namespace app
