// The tally run.
#include "engine/tally_run.h"

#include <exception>

#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/post_records.h"
#include "engine/ranking.h"

namespace engine {

void MakeMesCount(const TallyRequest& request, const ReportReceiver& receiver) {
    RankList list;
    MesRecord topCharMes = StartingTopPost();
    MesRecord topQuoteMes = StartingTopPost();
    TRankBuilder ranking(request, list, topCharMes, topQuoteMes);
    // Ranking stops at its first failure, as a ranking after the whole read would; the failure
    // stands only if every file reads cleanly.
    std::exception_ptr rankFailure;
    const PostSink sink = [&](const MesRecord& post) {
        if (rankFailure) return;
        try {
            ranking.Add(post);
        } catch (const EVelkError&) {
            rankFailure = std::current_exception();
        }
    };
    for (size_t i = 0; i < request.CheckedFiles.size(); ++i) {
        const std::string& path = request.CheckedFiles[i];
        if (request.StdinEntry >= 0 && i == static_cast<size_t>(request.StdinEntry)) {
            TLogStream log(0, path, TLogStream::kBlockSize, BestScanKind(),
                           TLogStream::TThreads::Auto, &LineKinds);
            MakeMesListNew(request.QuoteMatcher, sink, log);
        } else {
            MakeMesListNew(request.QuoteMatcher, sink, path);
        }
    }
    if (rankFailure) std::rethrow_exception(rankFailure);
    SortRank(request, list);
    WriteReport(request.TallyKind, list, topCharMes, topQuoteMes, receiver);
}

}  // namespace engine
