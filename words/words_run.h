// MakeWordsRun: a tally run with the word count as another receiver of its posts, in the same
// single pass over the logs.
//
// The run's thread reads the logs and ranks the posts as MakeTallyResult does, and hands the own
// text of each post (the whole title of its header line, as the character count takes it, then
// its body lines that are not quoted) to analysing threads, one per core the process may use, as
// CP932 lines in batches; each post goes whole to one thread, which converts each line to UTF-8,
// counts its expressions and has MeCab analyse it, and keeps the post's words waiting until the
// run's thread tells whether the post counts (exactly the ranking's posts: in the period, not
// deleted, and not an art post left out) and for which member and month. MeCab is the slow part,
// so the reading waits for the analysers when they fall behind: memory holds a few batches per
// thread, never the posts. The counts are sums, so the result does not depend on which thread
// analysed what.
//
// Art posts (art_posts.h) are looked for in the same pass; with ExcludeArt they are left out of
// the ranking and of everything the run counts, and listed still.
//
// Progress and cancel are the tally's (engine::TRunControl): the bytes read, which follow the
// analysers since the reading waits for them; a cancel is seen within a block read or a
// twentieth of a second of waiting for an analyser, and the analysers stop at their next line.
// Without Words no dictionary is opened and no thread started: only the art posts are looked for.
#pragma once

#include <optional>
#include <string>

#include "engine/post_index.h"
#include "engine/tally_request.h"
#include "engine/tally_result.h"
#include "engine/tally_run.h"
#include "words/words_result.h"

namespace words {

struct TWordsOptions {
    // Count words and expressions (MeCab); otherwise only look for art posts.
    bool Words = true;
    // Leave art posts out of the ranking and the words.
    bool ExcludeArt = false;
    // The user's stop list; none: UserStopListPath(). An empty path: the shipped list alone.
    std::optional<std::string> StopList;
    // The dictionary's folder; empty: the one MeCab is set up with.
    std::string Dictionary;
    // Analysing threads; 0: one per core the process may use.
    unsigned Threads = 0;
};

struct TWordsRun {
    engine::TTallyResult Tally;
    TWordsResult Words;
};

// Raises what MakeTallyResult raises, EWordsError (analyser.h) before anything is read when
// there is no dictionary it can use, and engine::ERunCancelled through control.
TWordsRun MakeWordsRun(const engine::TallyRequest& request, const TWordsOptions& options,
                       const engine::TRunControl& control = {},
                       engine::TPostIndex* index = nullptr);

}  // namespace words
