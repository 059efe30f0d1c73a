// MakeRank and SortRank: period filter, deleted posts, members, top posts, ranks and the order of
// equal keys that the quicksort leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "engine/errors.h"
#include "engine/ranking.h"
#include "engine_test_util.h"

using namespace engine;
using engine_test::J;

namespace {

// PureChars is derived as total minus quoted, so the three counts always agree; Post(1, id, 100,
// 10) gives 90 pure characters.
MesRecord Post(int32_t number, const std::string& id, int64_t total, int64_t quoted = 0,
               TDateTime posted = EncodeDateTime(1998, 4, 10, 12, 0),
               const std::string& handle = "h") {
    MesRecord p;
    p.Number = number;
    p.ID = id;
    p.Handle = handle;
    p.Title = "t";
    p.Posted = posted;
    p.QuotedChars = quoted;
    p.PureChars = total - quoted;
    p.TotalChars = total;
    return p;
}

// Both top posts are seeded with StartingTopPost before MakeRank compares any post against them.
struct Ranked {
    RankList list;
    MesRecord topChar = StartingTopPost();
    MesRecord topQuote = StartingTopPost();
};

// MakeRank builds the member list and top posts; SortRank then orders that finished list and fills
// in the ranks.
Ranked Rank(const TallyRequest& request, const MesList& posts) {
    Ranked r;
    MakeRank(request, posts, r.list, r.topChar, r.topQuote);
    SortRank(request, r.list);
    return r;
}

std::vector<std::string> IDs(const RankList& list) {
    std::vector<std::string> ids;
    for (const RankRecord& m : list) ids.push_back(m.ID);
    return ids;
}

TEST(MakeRank, SumsPerMemberAndLeavesOutDeletedPosts) {
    TallyRequest req;
    const MesList posts = {
        Post(1, "AAA00001", 100, 10, EncodeDateTime(1998, 4, 1, 0, 0), "old"),
        Post(2, "BBB00002", 50),
        Post(3, "********", 999),
        Post(4, "AAA00001", 30, 0, EncodeDateTime(1998, 4, 2, 0, 0), "new"),
        Post(5, "aaa00001", 5),  // case matters
    };
    MesList withDeleted = posts;
    withDeleted.push_back(Post(6, "CCC00003", 800));
    withDeleted.back().Title = J("発言者削除");
    RankList list;
    MesRecord topChar = StartingTopPost(), topQuote = StartingTopPost();
    MakeRank(req, withDeleted, list, topChar, topQuote);
    // The masked ID and the post whose title marks it deleted are left out, and IDs differing only
    // in case stay separate members, listed in order of first post.
    ASSERT_EQ(IDs(list), (std::vector<std::string>{"AAA00001", "BBB00002", "aaa00001"}));
    // The member keeps the handle of its later post and sums 100 + 30 = 130 characters over 2
    // posts.
    EXPECT_EQ(list[0].Handle, "new");
    EXPECT_EQ(list[0].TotalChars, 130);
    EXPECT_EQ(list[0].QuotedChars, 10);
    EXPECT_EQ(list[0].Posts, 2);
    // Post 1 is top in both counts because the 999 and 800 totals belong to posts that are left
    // out.
    EXPECT_EQ(topChar.Number, 1);
    EXPECT_EQ(topQuote.Number, 1);
}

TEST(MakeRank, ManyMembersEachKeepTheirOwnSums) {
    // Enough members for the member index to grow several times, IDs that differ only late or
    // in length, and a list that already holds members when the builder starts.
    std::vector<std::string> ids;
    for (int i = 0; i < 3000; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "ABC%05d", i);
        ids.push_back(id);
    }
    ids.push_back("ABC0000");
    ids.push_back("ABC000000");
    ids.push_back("");
    MesList posts;
    std::map<std::string, std::pair<int64_t, int64_t>> want;  // chars, posts
    std::vector<std::string> firstSeen;
    for (int i = 0; i < 20000; ++i) {
        // The stride visits the ID list out of order, so first posts of the members are scattered
        // through the list.
        const std::string& id = ids[(static_cast<size_t>(i) * 7919u) % ids.size()];
        posts.push_back(Post(i, id, i % 97));
        if (want.find(id) == want.end()) firstSeen.push_back(id);
        want[id].first += i % 97;
        want[id].second += 1;
    }
    TallyRequest req;
    RankList list;
    MesRecord topChar = StartingTopPost(), topQuote = StartingTopPost();
    // The second call adds to members already in the list rather than starting over, which the
    // sums and first-post order below check.
    MakeRank(req, MesList(posts.begin(), posts.begin() + 5000), list, topChar, topQuote);
    MakeRank(req, MesList(posts.begin() + 5000, posts.end()), list, topChar, topQuote);
    ASSERT_EQ(list.size(), want.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].ID, firstSeen[i]) << "in order of first post";
        EXPECT_EQ(list[i].TotalChars, want[list[i].ID].first) << list[i].ID;
        EXPECT_EQ(list[i].Posts, want[list[i].ID].second) << list[i].ID;
    }
}

TEST(MakeRank, TopPostsKeepTheFirstOfEqualHighs) {
    TallyRequest req;
    const Ranked r = Rank(
        req, {Post(1, "AAA00001", 50, 5), Post(2, "BBB00002", 70, 9), Post(3, "CCC00003", 70, 9)});
    // Posts 2 and 3 tie on both counts; the top post stays the first one met.
    EXPECT_EQ(r.topChar.Number, 2);
    EXPECT_EQ(r.topQuote.Number, 2);
}

TEST(MakeRank, NothingCountedLeavesTheStartingTopPosts) {
    TallyRequest req;
    const Ranked r = Rank(req, {Post(1, "********", 50, 5)});
    EXPECT_TRUE(r.list.empty());
    // With only a masked-ID post nothing counts, so both top posts keep their starting values:
    // number 0, masked ID, 1 April 1987, zero characters.
    EXPECT_EQ(r.topChar.Number, 0);
    EXPECT_EQ(r.topChar.ID, "********");
    EXPECT_EQ(r.topChar.Posted, EncodeDateTime(1987, 4, 1, 0, 0));
    EXPECT_EQ(r.topQuote.TotalChars, 0);
}

TEST(MakeRank, DatePeriodIncludesTheWholeLastDay) {
    TallyRequest req;
    req.PeriodMode = PeriodDate;
    req.DateFrom = "1998/04/01";
    req.DateTo = "1998/04/30";
    const MesList posts = {
        Post(1, "AAA00001", 1, 0, EncodeDateTime(1998, 4, 1, 0, 0)),     // first minute: in
        Post(2, "AAA00001", 2, 0, EncodeDateTime(1998, 4, 30, 23, 59)),  // last minute: in
        Post(3, "AAA00001", 4, 0, EncodeDateTime(1998, 5, 1, 0, 0)),     // next day: out
        Post(4, "AAA00001", 8, 0, EncodeDateTime(1998, 3, 31, 23, 59)),  // day before: out
    };
    const Ranked r = Rank(req, posts);
    ASSERT_EQ(r.list.size(), 1u);
    // DateTo names a day and its last minute still counts: 1 + 2 = 3.
    EXPECT_EQ(r.list[0].TotalChars, 3);
}

TEST(MakeRank, NumberPeriodIncludesBothEnds) {
    TallyRequest req;
    req.PeriodMode = PeriodNumber;
    req.NumberFrom = "00010";
    req.NumberTo = "00020";
    const Ranked r = Rank(req, {Post(9, "AAA00001", 1), Post(10, "AAA00001", 2),
                                Post(20, "AAA00001", 4), Post(21, "AAA00001", 8)});
    ASSERT_EQ(r.list.size(), 1u);
    // Both number bounds are inclusive: 2 + 4 = 6.
    EXPECT_EQ(r.list[0].TotalChars, 6);
    // Any other mode value counts every post.
    req.PeriodMode = 7;
    // Both posts count: 1 + 8 = 9.
    EXPECT_EQ(Rank(req, {Post(9, "AAA00001", 1), Post(21, "AAA00001", 8)}).list[0].TotalChars, 9);
}

// A bound is parsed only when a post is checked against it: the lower one first, the upper one
// only for posts not below it; a bad bound surfaces as EConvertError.
TEST(MakeRank, PeriodBoundsAreReadOnlyWhenAPostNeedsThem) {
    auto message = [](TallyRequest req, const MesList& posts) -> std::string {
        try {
            Rank(req, posts);
        } catch (const EConvertError& e) {
            return e.Message();
        }
        return "no error";
    };
    const MesRecord p = Post(15, "AAA00001", 1, 0, EncodeDateTime(1998, 4, 10, 0, 0));
    TallyRequest dates;
    dates.PeriodMode = PeriodDate;
    dates.DateFrom = "1998/04/31";
    dates.DateTo = "junk";
    EXPECT_EQ(message(dates, {}), "no error") << "no post, no bound read";
    EXPECT_EQ(message(dates, {p}), J("'1998/04/31' は日付または時刻ではありません"));
    dates.DateFrom = "1998/05/01";
    // The 10 April post is below 1 May, so the junk upper bound is never read.
    EXPECT_EQ(message(dates, {p}), "no error") << "every post below the lower bound";
    dates.DateFrom = "1998/04/01";
    EXPECT_EQ(message(dates, {p}), J("'junk' は日付または時刻ではありません"));
    // A date needs a four-digit year and slashes, nothing before or after, and must exist;
    // one-digit month and day are accepted.
    for (const char* bad :
         {"98/04/01", "1998/4/1x", "1998-04-01", " 1998/04/01", "1998/02/29", ""}) {
        dates.DateFrom = bad;
        EXPECT_EQ(message(dates, {p}),
                  "'" + std::string(bad) + J("' は日付または時刻ではありません"));
    }
    dates.DateFrom = "1998/4/1";
    dates.DateTo = "1998/4/10";
    EXPECT_EQ(message(dates, {p}), "no error") << "one-digit month and day";

    TallyRequest numbers;
    numbers.PeriodMode = PeriodNumber;
    numbers.NumberFrom = "0001x";
    numbers.NumberTo = "  ";
    EXPECT_EQ(message(numbers, {}), "no error");
    EXPECT_EQ(message(numbers, {p}), J("'0001x' は整数ではありません"));
    // Post 15 is below 16, so the blank upper bound is never read.
    numbers.NumberFrom = "00016";
    EXPECT_EQ(message(numbers, {p}), "no error");
    numbers.NumberFrom = "00010";
    EXPECT_EQ(message(numbers, {p}), J("'  ' は整数ではありません"));
    // Rejected: the empty string, a lone sign, a trailing space, one past the largest int32, and
    // hex; a leading plus on the int32 maximum is accepted.
    for (const char* bad : {"", "+", "1 ", "2147483648", "0x10"}) {
        numbers.NumberTo = bad;
        EXPECT_EQ(message(numbers, {p}), "'" + std::string(bad) + J("' は整数ではありません"));
    }
    numbers.NumberTo = "+2147483647";
    EXPECT_EQ(message(numbers, {p}), "no error");
}

TEST(SortRank, SharedRanksAndTheirNumbers) {
    TallyRequest req;
    // Two members of 500 characters and one of 300: ranks 1, 1, 3.
    Ranked r =
        Rank(req, {Post(1, "AAA00001", 300), Post(2, "BBB00002", 500), Post(3, "CCC00003", 500)});
    // Equal totals share a rank and the next rank skips past them, giving 1, 1, 3.
    std::vector<int32_t> ranks;
    for (const RankRecord& m : r.list) ranks.push_back(m.CharRank);
    EXPECT_EQ(ranks, (std::vector<int32_t>{1, 1, 3}));
    EXPECT_EQ(r.list[2].ID, "AAA00001");

    // 3 posts of 300 and 2 posts of 200: the same average 100, the same average rank.
    r = Rank(req, {Post(1, "AAA00001", 100), Post(2, "AAA00001", 100), Post(3, "AAA00001", 100),
                   Post(4, "BBB00002", 150), Post(5, "BBB00002", 50), Post(6, "CCC00003", 7)});
    // AAA averages 300 / 3 = 100 and BBB 200 / 2 = 100, so they share AveRank 1, while their post
    // counts 3, 2, 1 give distinct MesRanks.
    ASSERT_EQ(IDs(r.list), (std::vector<std::string>{"AAA00001", "BBB00002", "CCC00003"}));
    EXPECT_EQ(r.list[0].Average, 100.0);
    EXPECT_EQ(r.list[0].AveRank, 1);
    EXPECT_EQ(r.list[1].AveRank, 1);
    EXPECT_EQ(r.list[2].AveRank, 3);
    EXPECT_EQ(r.list[0].MesRank, 1);
    EXPECT_EQ(r.list[1].MesRank, 2);
    EXPECT_EQ(r.list[2].MesRank, 3);
}

TEST(SortRecList, QuicksortOrderOfEqualKeys) {
    // Records are (key, tag); only the key is compared, larger first. The expected orders were
    // worked out by hand from the partition steps; a stable sort would give other orders.
    using Rec = std::pair<int, char>;
    // Negative when a's key is larger, so larger keys come first.
    auto byKey = [](const Rec& a, const Rec& b) { return b.first - a.first; };
    struct Case {
        std::vector<Rec> in;
        std::string out;  // tags after sorting
    } cases[] = {
        {{{1, 'a'}, {1, 'b'}, {1, 'c'}}, "cba"},
        {{{1, 'a'}, {1, 'b'}}, "ba"},
        {{{5, 'a'}, {5, 'b'}, {3, 'c'}, {5, 'd'}}, "dbac"},
        {{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {2, 'e'}}, "ceadb"},
        {{{7, 'x'}}, "x"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<Rec> v = c.in;
        SortRecList(v, byKey);
        std::string tags;
        for (const Rec& r : v) tags += r.second;
        EXPECT_EQ(tags, c.out);
    }
}

TEST(SortRecList, SortsLargeListsLikeTheRecursiveWalk) {
    // The walk that always recurses on the left part, as written for the system, against ours.
    using Rec = std::pair<int, int>;
    auto cmp = [](const Rec& a, const Rec& b) { return b.first - a.first; };
    std::function<void(std::vector<Rec>&, int, int)> reference = [&](std::vector<Rec>& v, int l,
                                                                     int r) {
        // Hoare-style partition around the middle element, recursing on the left part and looping
        // on the right.
        int i;
        do {
            i = l;
            int j = r;
            // The pivot is copied first because the swaps can move its element.
            const Rec p = v[static_cast<size_t>((l + r) / 2)];
            do {
                while (cmp(v[static_cast<size_t>(i)], p) < 0) ++i;
                while (cmp(v[static_cast<size_t>(j)], p) > 0) --j;
                // Equal keys stop both scans, so ties get swapped; this is where the order of
                // equal keys comes from.
                if (i <= j) std::swap(v[static_cast<size_t>(i++)], v[static_cast<size_t>(j--)]);
            } while (i <= j);
            // Only the left part recurses; the outer loop moves l to i and partitions the right
            // part in place.
            if (l < j) reference(v, l, j);
            l = i;
        } while (i < r);
    };
    std::srand(3);
    for (int t = 0; t < 200; ++t) {
        std::vector<Rec> v(static_cast<size_t>(1 + std::rand() % 300));
        // Keys 0 to 7 give many ties; the second field records the starting place, so the order of
        // ties is compared too.
        for (size_t k = 0; k < v.size(); ++k) v[k] = {std::rand() % 8, static_cast<int>(k)};
        std::vector<Rec> want = v;
        reference(want, 0, static_cast<int>(want.size()) - 1);
        SortRecList(v, cmp);
        ASSERT_EQ(v, want) << t;
    }
    // Many equal keys in a long list: no deep recursion.
    std::vector<Rec> same(200000, Rec{1, 0});
    SortRecList(same, cmp);
    EXPECT_EQ(same.size(), 200000u);
}

// The sort as written for records: SortRecList with the comparison, then the ranks numbered
// along the sorted list (equal keys share the first one's rank).
template <class Key, class SetRank>
void SortRecordsAndNumber(RankList& list, int (*compare)(const RankRecord&, const RankRecord&),
                          Key key, SetRank setRank) {
    SortRecList(list, compare);
    // runStart is the index where the current run of equal keys began, and every record in the run
    // gets runStart + 1: keys 500, 500, 300 give 1, 1, 3.
    for (size_t i = 0, runStart = 0; i < list.size(); ++i) {
        if (i > 0 && key(list[i]) != key(list[i - 1])) runStart = i;
        setRank(list[i], static_cast<int32_t>(runStart + 1));
    }
}

TEST(SortRank, SameAsTheThreeSortsOnTheRecords) {
    // SortRank sorts places beside their keys; the three sorts on the records themselves, in the
    // same turn, are the reference: the same order (ties included), the same ranks. Few distinct
    // values make many ties; averages tie across different sums.
    const auto byAverage = [](RankList& l) {
        // The average is set first because both the comparison and the rank read it.
        for (RankRecord& r : l)
            r.Average = static_cast<double>(r.TotalChars) / static_cast<double>(r.Posts);
        SortRecordsAndNumber(
            l, CompareAverage, [](const RankRecord& r) { return r.Average; },
            [](RankRecord& r, int32_t rank) { r.AveRank = rank; });
    };
    const auto byChars = [](RankList& l) {
        SortRecordsAndNumber(
            l, CompareChars, [](const RankRecord& r) { return r.TotalChars; },
            [](RankRecord& r, int32_t rank) { r.CharRank = rank; });
    };
    const auto byPosts = [](RankList& l) {
        SortRecordsAndNumber(
            l, ComparePosts, [](const RankRecord& r) { return r.Posts; },
            [](RankRecord& r, int32_t rank) { r.MesRank = rank; });
    };
    std::srand(7);
    for (int t = 0; t < 300; ++t) {
        RankList list(static_cast<size_t>(1 + std::rand() % 200));
        for (size_t k = 0; k < list.size(); ++k) {
            RankRecord& r = list[k];
            r.ID = "ID" + std::to_string(k);
            r.Posts = 1 + std::rand() % 4;
            // Totals are a multiple of the post count, so every average is a whole number from 0
            // to 4 and different sums can share one.
            r.TotalChars = r.Posts * (std::rand() % 5);
        }
        // The average sort always runs first, then the other kind, and the chosen kind last.
        for (const int32_t kind : {ByChars, ByPosts}) {
            TallyRequest req;
            req.TallyKind = kind;
            // want takes the reference sorts, each the MakeOrderRank functions in the same turn,
            // and got the single SortRank call; all three must agree.
            RankList want = list, got = list, each = list;
            byAverage(want);
            MakeOrderRankAve(each);
            if (kind == ByChars) {
                byPosts(want);
                byChars(want);
                MakeOrderRankMes(each);
                MakeOrderRankChar(each);
            } else {
                byChars(want);
                byPosts(want);
                MakeOrderRankChar(each);
                MakeOrderRankMes(each);
            }
            std::vector<size_t> from;
            SortRank(req, got, &from);
            ASSERT_EQ(IDs(got), IDs(want)) << t << " " << kind;
            ASSERT_EQ(IDs(each), IDs(want)) << t << " " << kind;
            ASSERT_EQ(from.size(), got.size());
            for (size_t k = 0; k < got.size(); ++k) {
                // from[k] is the index in the unsorted list of the record now at place k.
                ASSERT_EQ(got[k].ID, list[from[k]].ID) << t;
                for (const RankList* l : {&got, &each}) {
                    ASSERT_EQ((*l)[k].CharRank, want[k].CharRank) << t << " " << k;
                    ASSERT_EQ((*l)[k].MesRank, want[k].MesRank) << t << " " << k;
                    ASSERT_EQ((*l)[k].AveRank, want[k].AveRank) << t << " " << k;
                }
            }
        }
    }
}

TEST(SortRank, LastSortDecidesTheOrder) {
    // A: 3 posts, 300 chars; B: 1 post, 900 chars; C: 3 posts, 30 chars.
    const MesList posts = {Post(1, "AAA00001", 100), Post(2, "AAA00001", 100),
                           Post(3, "AAA00001", 100), Post(4, "BBB00002", 900),
                           Post(5, "CCC00003", 10),  Post(6, "CCC00003", 10),
                           Post(7, "CCC00003", 10)};
    TallyRequest req;
    Ranked r = Rank(req, posts);
    // With the request as built, the order follows total characters: B 900, A 300, C 30.
    EXPECT_EQ(IDs(r.list), (std::vector<std::string>{"BBB00002", "AAA00001", "CCC00003"}));
    // B's single post ranks it behind A and C, which share rank 1 with three posts each.
    EXPECT_EQ(r.list[0].MesRank, 3);
    EXPECT_EQ(r.list[1].MesRank, 1);
    EXPECT_EQ(r.list[2].MesRank, 1);
    req.TallyKind = ByPosts;
    r = Rank(req, posts);
    // Sorted by posts, B comes last yet still holds the top character rank.
    EXPECT_EQ(r.list[2].ID, "BBB00002");
    EXPECT_EQ(r.list[2].CharRank, 1);
    req.TallyKind = -1;  // a radio group without a selection acts as ByPosts
    EXPECT_EQ(IDs(Rank(req, posts).list), IDs(r.list));
}

}  // namespace
