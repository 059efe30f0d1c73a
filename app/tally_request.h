// The run's inputs from the window's state.
#pragma once

#include "app/log_file_list.h"
#include "app/settings.h"
#include "engine/tally_request.h"

namespace app {

// CheckedFiles from the list's checked paths in order, the two radio indexes as they stand
// (-1 for no selection), the four range texts, and the matcher.
engine::TallyRequest BuildTallyRequest(const TLogFileList& list, int tallyKind, int periodMode,
                                       const MainSettings& ranges,
                                       const engine::TQuoteMatcher& matcher);

}  // namespace app
