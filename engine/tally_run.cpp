// The tally run.
#include "engine/tally_run.h"

#include <exception>
#include <optional>
#include <vector>

#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/post_records.h"

namespace engine {

// Opens each checked file in turn, the StdinEntry one through descriptor 0 and the rest by path,
// and hands it to read. Progress gets bytes summed over all files: filesDone holds the totals of
// the files already finished.
void ReadRunLogs(const TallyRequest& request, const TRunControl& control,
                 const std::function<void(size_t file)>& begins,
                 const std::function<void(size_t file, TLogStream& log)>& read) {
    // The bytes of the files done, and of the current one as far as read.
    uint64_t filesDone = 0, fileRead = 0;
    // Without a progress callback or a cancel flag no batch hook is installed, so the stream makes
    // no call per block.
    const bool watched = control.Progress || control.Cancel != nullptr;
    // read is the current file's byte count so far. For example, after a 300-byte first file, a
    // block ending at byte 100 of the second reports 400. Cancel is checked before progress is
    // told.
    const auto onBlock = [&](uint64_t read) {
        fileRead = read;
        if (control.Cancel != nullptr && control.Cancel->load(std::memory_order_relaxed))
            throw ERunCancelled();
        if (control.Progress) control.Progress(filesDone + fileRead);
    };
    for (size_t file = 0; file < request.CheckedFiles.size(); ++file) {
        // Tells progress and checks cancel before each file is opened, not only once its blocks
        // arrive.
        if (watched) onBlock(0);
        if (begins) begins(file);
        const std::string& path = request.CheckedFiles[file];
        const bool stdinEntry =
            request.StdinEntry >= 0 && file == static_cast<size_t>(request.StdinEntry);
        std::optional<TLogStream> log;
        if (stdinEntry)
            log.emplace(0, path, TLogStream::kBlockSize, BestScanKind(), TLogStream::TThreads::Auto,
                        &LineKinds, kLineKeep, request.InputEncoding, control.Cancel);
        else
            log.emplace(path, TLogStream::kBlockSize, BestScanKind(), TLogStream::TThreads::Auto,
                        &LineKinds, kLineKeep, request.InputEncoding, control.Cancel);
        if (watched) log->OnBatch(onBlock);
        read(file, *log);
        // The hook runs once after the last batch, so fileRead then holds the whole file's byte
        // count.
        filesDone += fileRead;
        fileRead = 0;
    }
}

namespace {

// Tells the collector of each post as its header is read, so that the member's figures are in
// the cache by the post's end; the receiver's own watch, if any, sees the post as before.
class TExpectingWatch : public TPostWatch {
public:
    TExpectingWatch(const TResultCollector& collector, TPostWatch* inner)
        : collector_(collector), inner_(inner) {}
    bool Begin(std::string_view header, std::string_view id, std::string_view title,
               int64_t line) override {
        // The collector learns the post's id at its header, before its body lines arrive.
        collector_.Expect(id);
        // Returns true only when there is an inner watch and it accepts the post.
        return inner_ != nullptr && inner_->Begin(header, id, title, line);
    }
    void Body(std::string_view text, int64_t line, bool quoted) override {
        inner_->Body(text, line, quoted);
    }

private:
    const TResultCollector& collector_;
    TPostWatch* inner_;
};

}  // namespace

TTallyResult MakeTallyResult(const TallyRequest& request, const TRunControl& control,
                             TPostIndex* index, TPostReceiver* receiver,
                             std::vector<size_t>* places) {
    TResultCollector collector(request);
    if (index != nullptr) index->Clear();
    // Ranking stops at its first failure, as a ranking after the whole read would; the failure
    // stands only if every file reads cleanly.
    std::exception_ptr rankFailure;
    size_t file = 0;
    const PlacedPostSink sink = [&](const MesRecord& post, const TPostPlace& place) {
        // After the first ranking failure later posts are skipped, but reading goes on. A read or
        // date error in a later file then raises first, since reading's exceptions leave
        // ReadRunLogs directly.
        if (rankFailure) return;
        try {
            // A post the collector would count can still be left out by the receiver. Posts the
            // collector would not count skip Admit entirely.
            if (receiver != nullptr && collector.Counts(post) && !receiver->Admit(post, file))
                return;
            const size_t member = collector.Add(post, file);
            if (member == TRankBuilder::kNotCounted) return;
            if (index != nullptr) index->Add(file, post, place, member);
            if (receiver != nullptr) receiver->Counted(post, file, member);
        } catch (const EVelkError&) {
            rankFailure = std::current_exception();
        }
    };
    TExpectingWatch watch(collector, receiver != nullptr ? receiver->Watch() : nullptr);
    std::vector<TLogReading> reads;
    ReadRunLogs(request, control, {}, [&](size_t at, TLogStream& log) {
        // The sink captures file by reference, so it must be set before this log's posts are
        // parsed.
        file = at;
        if (receiver != nullptr) receiver->LogBegins(file);
        MakeMesListNew(request.QuoteMatcher, sink, log, &watch);
        reads.push_back(log.Reading());
    });
    // The kept ranking failure is raised only once every file has been read without error.
    if (rankFailure) std::rethrow_exception(rankFailure);
    TTallyResult result = collector.Finish();
    result.Reads = std::move(reads);
    // Members were numbered in order of first counted post; ReportPlaces maps them to the report
    // order of the result's Members.
    if (index != nullptr) index->Renumber(collector.ReportPlaces());
    if (places != nullptr) *places = collector.ReportPlaces();
    return result;
}

void MakeMesCount(const TallyRequest& request, const ReportReceiver& receiver) {
    // Runs with the default control: no progress callback and no cancel flag.
    WriteReport(MakeTallyResult(request), receiver);
}

}  // namespace engine
