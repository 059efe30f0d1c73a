// The word counter as the analyser feeds it: what it remembers of a dictionary entry (only what
// does not depend on the token's surface), and the months of posts that do not come in order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "words/stop_list.h"
#include "words/word_counts.h"

namespace {

// Entries stand for the dictionary's: the address is all that is compared.
const char kFilm[] = "映画", kParticle[] = "は", kDo[] = "する", kUnknownNoun[] = "unknown noun",
           kUnknownVerb[] = "unknown verb";

struct TFed {
    const char* entry;  // null: none
    words::TToken token;
};

// As the analyser gives tokens: the entry offered first, the token only when not known.
void Feed(words::TWordCounter& counter, const std::vector<TFed>& tokens) {
    for (TFed t : tokens) {
        if (t.entry != nullptr && counter.Known(t.entry)) continue;
        t.token.Entry = t.entry;
        counter.Token(t.token);
    }
}

std::vector<std::pair<std::string, int64_t>> Words(const words::TWordsResult& r) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const words::TWordEntry& e : r.Words) out.emplace_back(e.Word, e.Count);
    return out;
}

TEST(WordsCounter, EntriesRememberedOnlyWhereTheSurfaceDoesNotMatter) {
    const words::TStopList stops = words::TStopList::Parse("する\n");
    words::TWordCounter counter(stops);
    const std::vector<TFed> post = {
        {kFilm, {"映画", "名詞", "一般", "映画"}},
        {kParticle, {"は", "助詞", "係助詞", "は"}},
        {kDo, {"し", "動詞", "自立", "する"}},
        // Unknown words of one kind share their entry, and their word is their surface.
        {kUnknownNoun, {"Velk", "名詞", "固有名詞", ""}},
        {kUnknownNoun, {"Tarnel", "名詞", "固有名詞", ""}},
        // One hiragana is no word; the next token of the same entry may be one.
        {kUnknownVerb, {"え", "動詞", "自立", ""}},
        {kUnknownVerb, {"ミル", "動詞", "自立", ""}},
        // Seen again: the entries known, nothing read.
        {kFilm, {"", "", "", ""}},
        {kParticle, {"", "", "", ""}},
        {kDo, {"", "", "", ""}},
        {kUnknownNoun, {"Velk", "名詞", "固有名詞", ""}},
        // Without an entry nothing is remembered.
        {nullptr, {"映画", "名詞", "一般", "映画"}},
    };
    Feed(counter, post);
    EXPECT_TRUE(counter.Known(kFilm));
    EXPECT_TRUE(counter.Known(kParticle));
    EXPECT_TRUE(counter.Known(kDo));
    EXPECT_FALSE(counter.Known(kUnknownNoun));
    EXPECT_FALSE(counter.Known(kUnknownVerb));
    counter.Discard();  // what Known counted above goes with the post

    Feed(counter, post);
    counter.Commit(0, 100);
    // A post that does not count: known entries are dropped with it.
    Feed(counter, post);
    counter.Discard();

    words::TWordsResult r;
    counter.Finish({100}, {0}, r);
    EXPECT_EQ(Words(r), (std::vector<std::pair<std::string, int64_t>>{
                            {"映画", 3}, {"Velk", 2}, {"Tarnel", 1}, {"ミル", 1}}));
    ASSERT_EQ(r.Members.size(), 1u);
    EXPECT_EQ(r.Members[0].Tokens, 7);
}

TEST(WordsCounter, MonthsOfPostsOutOfOrder) {
    const words::TStopList stops = words::TStopList::Parse("");
    const std::vector<TFed> film = {{kFilm, {"映画", "名詞", "一般", "映画"}}};
    const std::vector<TFed> both = {{kFilm, {"映画", "名詞", "一般", "映画"}},
                                    {kUnknownNoun, {"Velk", "名詞", "固有名詞", ""}}};
    // Logs need not be read in time order: months come back, members alternate.
    const struct {
        const std::vector<TFed>* post;
        uint32_t member;
        int32_t month;
    } posts[] = {{&film, 0, 5}, {&both, 1, 5}, {&film, 0, 4}, {&both, 1, 5}, {&film, 1, 4}};
    words::TWordCounter counter(stops), other(stops);
    for (size_t i = 0; i < std::size(posts); ++i) {
        // Split between two counters as the threads split posts, then merged.
        words::TWordCounter& c = i % 2 == 0 ? counter : other;
        Feed(c, *posts[i].post);
        c.Commit(posts[i].member, posts[i].month);
    }
    counter.Merge(other);
    words::TWordsResult r;
    counter.Finish({4, 5}, {1, 0}, r);
    EXPECT_EQ(Words(r), (std::vector<std::pair<std::string, int64_t>>{{"映画", 5}, {"Velk", 2}}));
    EXPECT_EQ(r.Words[0].FirstMonth, 4);
    EXPECT_EQ(r.Words[1].FirstMonth, 5);
    EXPECT_EQ(r.Words[0].Members, 2);
    ASSERT_EQ(r.Months.size(), 2u);
    EXPECT_EQ(r.Months[0].Top, (std::vector<words::TWordCount>{{"映画", 2}}));
    EXPECT_EQ(r.Months[1].Top, (std::vector<words::TWordCount>{{"映画", 3}, {"Velk", 2}}));
    // The members by report place: the second member first.
    ASSERT_EQ(r.Members.size(), 2u);
    EXPECT_EQ(r.Members[0].Tokens, 5);
    EXPECT_EQ(r.Members[1].Tokens, 2);
}

}  // namespace
