// The run's posts, listed.
#include "engine/post_list.h"

#include <optional>

#include "engine/ranking.h"
#include "engine/text_reader.h"
#include "engine/threads.h"

namespace engine {
namespace {

// The matching lines of the post being read. A post of another member is not searched: it will
// not be listed.
class TSearchWatch : public TPostWatch {
public:
    explicit TSearchWatch(const TPostFilter& filter) : filter_(filter) {}

    // Clearing first makes Matches() describe only the post now read; with no grep, or for another
    // member's post, false is returned before the title is searched.
    bool Begin(std::string_view header, std::string_view id, std::string_view title,
               int64_t line) override {
        matches_.clear();
        if (filter_.Grep == nullptr || (filter_.HasMember && id != filter_.Member)) return false;
        if (filter_.Grep->Match(title) > 0) Found(header, line);
        return true;
    }
    void Body(std::string_view text, int64_t line, bool /*quoted*/) override {
        if (filter_.Grep->Match(text) > 0) Found(text, line);
    }
    const std::vector<TMatchLine>& Matches() const { return matches_; }

private:
    // Without MatchTexts only the line number is kept, so matches cost little memory.
    void Found(std::string_view text, int64_t line) {
        matches_.push_back({line, filter_.MatchTexts ? std::string(text) : std::string()});
    }

    const TPostFilter& filter_;
    std::vector<TMatchLine> matches_;
};

}  // namespace

int64_t ListPosts(const TallyRequest& request, const TPostFilter& filter, TPostListener& listener,
                  const TRunControl& control) {
    // The ranking's word decides which posts are the run's.
    RankList members;
    // A ranking built as a tally's, with members and top posts of its own, so the posts it counts
    // are exactly the run's.
    MesRecord topChar = StartingTopPost(), topQuote = StartingTopPost();
    TRankBuilder ranking(request, members, topChar, topQuote);
    TThreadLinker<TAnsweredPost> linker;
    TSearchWatch watch(filter);
    int64_t listed = 0;
    size_t file = 0;
    const PlacedPostSink sink = [&](const MesRecord& post, const TPostPlace& place) {
        // Uncounted posts never reach the linker, so answers are found among counted posts only;
        // linking comes before any filter so every counted post can be answered.
        if (ranking.Add(post) == TRankBuilder::kNotCounted) return;
        const std::optional<TAnsweredPost> answers =
            linker.Link(file, post.RoomNo, post.Title, TAnsweredPost{post.Number, place.Line});
        if (filter.HasMember && post.ID != filter.Member) return;
        if (filter.Title != nullptr && filter.Title->Match(post.Title) <= 0) return;
        // The watch has seen this post's header and body lines before the sink gets the post, so
        // an empty list means no line matched.
        if (filter.Grep != nullptr && watch.Matches().empty()) return;
        // The post and matches pointers hold only for this call; the next post overwrites both.
        listener.Post(TListedPost{file, &post, place, answers, &watch.Matches()});
        ++listed;
    };

    ReadRunLogs(
        request, control, [&listener](size_t at) { listener.LogBegins(at); },
        [&](size_t at, TLogStream& log) {
            // Set before reading so the sink links and lists this log's posts under its own entry.
            file = at;
            MakeMesListNew(request.QuoteMatcher, sink, log,
                           filter.Grep != nullptr ? &watch : nullptr);
            listener.LogEnds(file, log.Reading());
        });
    return listed;
}

}  // namespace engine
