// The run's posts, listed and read back for the window.
#include "app/run_posts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/period.h"
#include "engine/awk_search_matcher.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/texts.h"
#include "exports/export_text.h"
#include "regex/awkstr.h"

namespace app {

namespace {

// Clamps a 64-bit count to [0, INT32_MAX]: 3000000000 becomes 2147483647, and -5 becomes 0.
int32_t Saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// The index entries of posts in reading order, with their places in posts.
std::vector<std::pair<uint32_t, size_t>> InReadingOrder(const std::vector<uint32_t>& posts) {
    std::vector<std::pair<uint32_t, size_t>> order;
    order.reserve(posts.size());
    for (size_t i = 0; i < posts.size(); ++i) order.emplace_back(posts[i], i);
    // Pairs sort by entry, then by place: posts {7, 2, 5} give (2,1), (5,2), (7,0), so the entries
    // are read ascending and each text goes back to its place.
    std::sort(order.begin(), order.end());
    return order;
}

// A reader per log, for work on a thread of its own; the logs are checked as TPostTexts does.
class TReaders {
public:
    explicit TReaders(const TRunPosts& run) : run_(run) {}
    // Holds one reader, for the last file asked; each change of file checks that log and opens a
    // new reader, so callers passing posts grouped by log open each log once.
    engine::TPostReader& Of(size_t file) {
        if (file != file_) {
            CheckLog(run_, file);
            reader_ = std::make_unique<engine::TPostReader>(run_.Request.CheckedFiles[file],
                                                            run_.Request.InputEncoding);
            reader_->SetLineMarks(run_.Marks[file]);
            file_ = file;
        }
        return *reader_;
    }

private:
    const TRunPosts& run_;
    // No file has this number, so the first call always opens a reader.
    size_t file_ = static_cast<size_t>(-1);
    std::unique_ptr<engine::TPostReader> reader_;
};

engine::MesRecord ReadRecord(const TRunPosts& run, engine::TPostReader& reader, uint32_t post) {
    const engine::TIndexedPost& e = run.Index.Posts()[post];
    // Reads the record at the entry's place and number, with the run's quote test.
    return reader.ReadRecord(e.Place(), e.Number, {}, run.Matcher.get());
}

}  // namespace

void CheckLog(const TRunPosts& run, size_t file) {
    const std::string& path = run.Request.CheckedFiles[file];
    const TLogStamp now = StampOf(path);
    // StampOf gives Size -1 when stat fails, so a missing log is told apart from a changed one.
    if (now.Size < 0) throw engine::EFOpenError(engine::text::FileCannotOpen(), path);
    if (now != run.Stamps[file]) throw engine::ELogChanged(engine::text::LogChanged(), path);
}

TLogStamp StampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    // Size and modification time in nanoseconds: 12 seconds and 5 nanoseconds give 12000000005.
    return {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int TRunPosts::ChangedLog() const {
    // Bounded by both vectors, so vectors of different lengths are never read past their end.
    for (size_t i = 0; i < Stamps.size() && i < Request.CheckedFiles.size(); ++i)
        if (StampOf(Request.CheckedFiles[i]) != Stamps[i]) return static_cast<int>(i);
    return -1;
}

std::vector<uint32_t> TRunPosts::PostsOf(size_t member) const {
    std::vector<uint32_t> posts;
    const std::vector<engine::TIndexedPost>& all = Index.Posts();
    // A scan of the whole index, so the entries come out in index order.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].Member == member) posts.push_back(static_cast<uint32_t>(i));
    return posts;
}

int64_t TRunPosts::Find(size_t file, int64_t line) const {
    const std::vector<engine::TIndexedPost>& all = Index.Posts();
    // The binary search needs the index sorted by (file, line); only an exact match is returned.
    // With entries (0,10), (1,5), (1,40), the key (1,40) gives 2 and (1,20) gives -1.
    const auto at = std::lower_bound(all.begin(), all.end(), std::make_pair(file, line),
                                     [](const engine::TIndexedPost& e, const auto& key) {
                                         return std::make_pair(static_cast<size_t>(e.File),
                                                               static_cast<int64_t>(e.Line)) < key;
                                     });
    if (at == all.end() || at->File != file || static_cast<int64_t>(at->Line) != line) return -1;
    return at - all.begin();
}

size_t TRunPosts::Bytes() const {
    size_t bytes = Index.Bytes();
    // Counts capacity, so room reserved but unused is included.
    for (const engine::TLineMarks& marks : Marks) bytes += marks.capacity() * sizeof(marks[0]);
    return bytes;
}

TPostRow RowOf(uint32_t post, const engine::MesRecord& record) {
    TPostRow row;
    row.Post = post;
    row.Minutes = static_cast<int32_t>(engine::MinuteNumber(record.Posted));
    row.OwnChars = Saturated(record.PureChars);
    row.QuotedChars = Saturated(record.QuotedChars);
    row.Room = static_cast<uint8_t>(record.RoomNo);
    return row;
}

engine::TDateTime PostedOf(const TPostRow& row) {
    // Minutes back to days at 1440 a day: 2880 gives 2.0.
    return static_cast<engine::TDateTime>(row.Minutes) / 1440.0;
}

engine::TPostReader& TPostTexts::Reader(size_t file) {
    // Looked at each time: a log changed since the run is never read.
    CheckLog(*run_, file);
    // The first use of a file inserts an empty slot, and the reader is made to fill it.
    std::unique_ptr<engine::TPostReader>& reader = readers_[file];
    if (!reader) {
        reader = std::make_unique<engine::TPostReader>(run_->Request.CheckedFiles[file],
                                                       run_->Request.InputEncoding);
        reader->SetLineMarks(run_->Marks[file]);
    }
    return *reader;
}

engine::MesRecord TPostTexts::Record(uint32_t post) {
    const engine::TIndexedPost& e = run_->Index.Posts()[post];
    try {
        return ReadRecord(*run_, Reader(e.File), post);
    } catch (...) {
        // A reader that met a changed log is not trusted again.
        readers_.erase(e.File);
        throw;
    }
}

void TPostTexts::Text(uint32_t post, const engine::TPostReader::TLineReceiver& line) {
    const engine::TIndexedPost& e = run_->Index.Posts()[post];
    try {
        Reader(e.File).Read(e.Place(), e.Number, {}, line);
    } catch (...) {
        readers_.erase(e.File);
        throw;
    }
}

void ReadBackRows(const TRunPosts& run, const std::vector<uint32_t>& posts,
                  const std::function<void(const TPostRow&)>& found,
                  const std::atomic<bool>& cancel, TPostsProgress& progress) {
    // Here Total and Read count posts, not bytes.
    progress.Total = posts.size();
    TReaders readers(run);
    uint64_t done = 0;
    for (const uint32_t post : posts) {
        // Cancel is checked before each post, so at most the post in hand is finished after it is
        // set.
        if (cancel.load(std::memory_order_relaxed)) throw engine::ERunCancelled();
        const engine::TIndexedPost& e = run.Index.Posts()[post];
        found(RowOf(post, ReadRecord(run, readers.Of(e.File), post)));
        progress.Read = ++done;
        progress.Searched = static_cast<int64_t>(done);
    }
}

std::vector<std::string> ReadBackTexts(const TRunPosts& run, const std::vector<uint32_t>& posts,
                                       bool titles, const std::atomic<bool>& cancel,
                                       TPostsProgress& progress) {
    std::vector<std::string> texts(posts.size());
    progress.Total = posts.size();
    TReaders readers(run);
    uint64_t done = 0;
    // Reads in ascending entry order, so TReaders switches log as seldom as it can, and writes
    // each text at its given place, so texts[i] belongs to posts[i].
    for (const auto& [post, at] : InReadingOrder(posts)) {
        if (cancel.load(std::memory_order_relaxed)) throw engine::ERunCancelled();
        const engine::TIndexedPost& e = run.Index.Posts()[post];
        engine::MesRecord record = ReadRecord(run, readers.Of(e.File), post);
        // record is not used again, so its field is moved out.
        texts[at] = std::move(titles ? record.Title : record.Handle);
        progress.Read = ++done;
    }
    return texts;
}

std::unique_ptr<TPostsListing> MakeListing(const TRunPosts& run, const TPostsQuery& query) {
    auto listing = std::make_unique<TPostsListing>();
    exports::TPostsRequest& request = listing->Request;
    request.Request = run.Request;
    // A non-owning pointer to the run's matcher: run.Matcher must live as long as the listing.
    request.Request.QuoteMatcher = run.Matcher.get();
    request.Request.Threads = false;
    request.QuotePattern = run.QuotePattern;
    if (query.Member) {
        request.HasMember = true;
        request.Member = query.MemberID;
        listing->Filter.HasMember = true;
        listing->Filter.Member = query.MemberID;
    }
    if (!query.Pattern.empty()) {
        // The matcher is built on *awk, and Filter holds only a raw pointer to it, so both are
        // kept in the listing to live as long as Filter.
        auto awk = std::make_shared<TAWKStr>();
        awk->SetRegExp(query.Pattern);  // raises for a pattern the engine refuses
        auto matcher = std::make_unique<engine::TAWKStrSearchMatcher>(*awk, query.Pattern);
        if (query.TitleOnly) {
            request.HasTitle = true;
            request.Title = query.Pattern;
            listing->Filter.Title = matcher.get();
            listing->TitleAwk = std::move(awk);
            listing->Title = std::move(matcher);
        } else {
            request.HasGrep = true;
            request.Grep = query.Pattern;
            listing->Filter.Grep = matcher.get();
            listing->GrepAwk = std::move(awk);
            listing->Grep = std::move(matcher);
        }
    }
    if (query.HasPeriod) {
        // Said as --dates says it where the run's own period is one of dates or none: the days
        // both periods hold.
        engine::TallyRequest& r = request.Request;
        int64_t from = static_cast<int64_t>(std::floor(query.From));
        // The chart's half-open period in days becomes the whole days in it: From 45000.0 and To
        // 45007.0 give days 45000 to 45006.
        int64_t to = static_cast<int64_t>(std::floor(query.To)) - 1;
        // A run period given by number cannot be joined to dates, so the chart's period is left to
        // the listener.
        bool asDates = r.PeriodMode != engine::PeriodNumber;
        // Where the run has its own dates, only the days in both are kept; a run date that does
        // not parse leaves the period to the listener.
        if (asDates && r.PeriodMode == engine::PeriodDate) {
            try {
                from = std::max(from, ParseDay(r.DateFrom));
                to = std::min(to, ParseDay(r.DateTo));
            } catch (const std::exception&) {
                asDates = false;
            }
        }
        // An empty overlap (from > to) cannot be written as dates, so the listener tests each
        // post's Posted time against From and To.
        if (asDates && from <= to) {
            r.PeriodMode = engine::PeriodDate;
            r.DateFrom = FormatDay(from);
            r.DateTo = FormatDay(to);
        } else {
            listing->HasPeriod = true;
            listing->From = query.From;
            listing->To = query.To;
        }
    }
    return listing;
}

namespace {

// Lists the listing's posts to each, counting the run's posts looked at.
class TListener : public engine::TPostListener {
public:
    TListener(const TRunPosts& run, const TPostsListing& listing, TPostsProgress& progress,
              std::function<void(const engine::TListedPost&, int64_t post)> each)
        : run_(run), listing_(listing), progress_(progress), each_(std::move(each)) {}

    void Post(const engine::TListedPost& post) override {
        if (listing_.HasPeriod &&
            (post.Post->Posted < listing_.From || post.Post->Posted >= listing_.To))
            return;
        // -1 when the post is not in the index; each_ still gets it, SearchRows drops it and
        // WriteListing writes it.
        const int64_t at = run_.Find(post.File, post.Place.Line);
        // Every post listed is one of the run's; searched: the run's posts up to this one.
        if (at >= 0) progress_.Searched = at + 1;
        each_(post, at);
    }
    void LogEnds(size_t file, const engine::TLogReading&) override {
        // The run's posts up to the end of this log.
        const auto& all = run_.Index.Posts();
        // The first entry of a later log: with entries of logs 0, 0, 1, 1, 2 and file 1, end is
        // entry 4, so Searched is 4.
        const auto end =
            std::upper_bound(all.begin(), all.end(), file,
                             [](size_t f, const engine::TIndexedPost& e) { return f < e.File; });
        progress_.Searched = end - all.begin();
    }

private:
    const TRunPosts& run_;
    const TPostsListing& listing_;
    TPostsProgress& progress_;
    std::function<void(const engine::TListedPost&, int64_t post)> each_;
};

engine::TRunControl Control(const TRunPosts& run, const std::atomic<bool>& cancel,
                            TPostsProgress& progress) {
    uint64_t total = 0;
    // Total is the logs' bytes as stamped, a Size of -1 counting 0; Read is set in bytes by the
    // engine's progress calls.
    for (const TLogStamp& stamp : run.Stamps)
        total += static_cast<uint64_t>(std::max<int64_t>(0, stamp.Size));
    progress.Total = total;
    engine::TRunControl control;
    control.Cancel = &cancel;
    // Captures progress by reference, so progress must outlive the control.
    control.Progress = [&progress](uint64_t read) { progress.Read = read; };
    return control;
}

void CheckStamps(const TRunPosts& run) {
    // Every log is checked before listing starts, so a changed log stops the whole listing before
    // any post is handed on.
    for (size_t file = 0; file < run.Stamps.size(); ++file) CheckLog(run, file);
}

}  // namespace

void SearchRows(const TRunPosts& run, const TPostsListing& listing,
                const std::function<void(const TPostRow&)>& found, const std::atomic<bool>& cancel,
                TPostsProgress& progress) {
    CheckStamps(run);
    TListener listener(run, listing, progress,
                       [&found](const engine::TListedPost& post, int64_t at) {
                           if (at >= 0) found(RowOf(static_cast<uint32_t>(at), *post.Post));
                       });
    engine::ListPosts(listing.Request.Request, listing.Filter, listener,
                      Control(run, cancel, progress));
}

int64_t WriteListing(const TRunPosts& run, const TPostsListing& listing, TListingFormat format,
                     const std::function<void(std::string_view)>& write,
                     const std::atomic<bool>& cancel, TPostsProgress& progress) {
    CheckStamps(run);
    const exports::TPostsRequest& request = listing.Request;
    // One label per checked log, looked up by each post's File.
    const std::vector<std::string> labels = exports::FileLabels(request.Request.CheckedFiles);
    int64_t listed = 0;
    // The head goes out first, then each post as it is listed, then, for JSON only, the tail.
    write(format == TListingFormat::Json
              ? exports::PostsJsonHead(request)
              : exports::PostsCsvHead(request, exports::TCsvEncoding::Utf8Bom));
    TListener listener(run, listing, progress, [&](const engine::TListedPost& post, int64_t) {
        write(format == TListingFormat::Json
                  ? exports::PostJson(request, post, listed == 0, nullptr)
                  : exports::PostCsvRow(request, post, labels[post.File],
                                        exports::TCsvEncoding::Utf8Bom, nullptr));
        ++listed;
    });
    engine::ListPosts(request.Request, listing.Filter, listener, Control(run, cancel, progress));
    if (format == TListingFormat::Json) write(exports::PostsJsonTail(listed > 0));
    return listed;
}

}  // namespace app
