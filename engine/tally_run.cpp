// The tally run.
#include "engine/tally_run.h"

#include <exception>

#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/post_records.h"

namespace engine {

TTallyResult MakeTallyResult(const TallyRequest& request) {
    TResultCollector collector(request);
    // Ranking stops at its first failure, as a ranking after the whole read would; the failure
    // stands only if every file reads cleanly.
    std::exception_ptr rankFailure;
    size_t file = 0;
    const PostSink sink = [&](const MesRecord& post) {
        if (rankFailure) return;
        try {
            collector.Add(post, file);
        } catch (const EVelkError&) {
            rankFailure = std::current_exception();
        }
    };
    for (; file < request.CheckedFiles.size(); ++file) {
        const std::string& path = request.CheckedFiles[file];
        if (request.StdinEntry >= 0 && file == static_cast<size_t>(request.StdinEntry)) {
            TLogStream log(0, path, TLogStream::kBlockSize, BestScanKind(),
                           TLogStream::TThreads::Auto, &LineKinds);
            MakeMesListNew(request.QuoteMatcher, sink, log);
        } else {
            MakeMesListNew(request.QuoteMatcher, sink, path);
        }
    }
    if (rankFailure) std::rethrow_exception(rankFailure);
    return collector.Finish();
}

void MakeMesCount(const TallyRequest& request, const ReportReceiver& receiver) {
    WriteReport(MakeTallyResult(request), receiver);
}

}  // namespace engine
