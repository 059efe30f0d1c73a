// MakeRank and SortRank: posts to members, and members to ranks in report order.
//
// MakeRank keeps the posts inside the period that are not deleted posts (ID "********" or a title
// beginning with "発言者削除"), sums them per member in order of each member's first counted post,
// and keeps the first post with the most characters and the first with the most quoted
// characters. Period bounds are read only when a post is tested (the lower first, the upper only
// for a post not below it), so an unreadable bound raises EConvertError exactly when a post needs
// it. Members are found by hash; IDs are unique in the list, so this is the first-match search.
//
// SortRank numbers the three ranks with SortRecList's quicksort (SortRecRange), which is not
// stable: the order of members with equal keys is whatever the previous sort and this quicksort
// leave, and the report shows it. Sums are 64-bit.
#pragma once

#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/date_time.h"
#include "engine/post_records.h"
#include "engine/tally_request.h"

namespace engine {

struct RankRecord {
    std::string ID;      // the key
    std::string Handle;  // of the member's latest counted post
    int64_t TotalChars = 0;
    int64_t QuotedChars = 0;
    int64_t Posts = 0;   // at least 1
    double Average = 0;  // TotalChars / Posts, set by MakeOrderRankAve
    int32_t CharRank = 0;
    int32_t MesRank = 0;
    int32_t AveRank = 0;
};

using RankList = std::vector<RankRecord>;

// The top posts' starting value: post 00000 of "********" on 1987/04/01 00:00, no characters.
MesRecord StartingTopPost();

// Adds posts one by one with MakeRank's rules; lets a run rank posts as they are read.
class TRankBuilder {
public:
    static constexpr size_t kNotCounted = static_cast<size_t>(-1);

    TRankBuilder(const TallyRequest& request, RankList& list, MesRecord& topCharMes,
                 MesRecord& topQuoteMes);
    // Returns the index of the post's member in the list (members stand in order of their first
    // counted post until SortRank), or kNotCounted for a post outside the period or deleted.
    size_t Add(const MesRecord& post);
    // Whether Add would count the post (inside the period, not deleted), adding nothing; raises
    // as Add does.
    bool Counts(const MesRecord& post);
    // The member whose post begins, by its ID as stored, or kNotCounted for one not met yet: its
    // figures are fetched into the cache now, so that Add, once the post is read, finds them
    // there (between two posts of one member, a log of thousands of members streams them out).
    size_t Expect(std::string_view id) const;

private:
    bool InPeriod(const MesRecord& post);

    const TallyRequest& request_;
    RankList& list_;
    MesRecord& topChar_;
    MesRecord& topQuote_;
    // Members by ID: open addressing over list_ indexes, kept at most half full.
    struct TSlot {
        uint64_t hash = 0;
        uint32_t size = 0;   // of the ID: for IDs up to 8 bytes, size and hash tell them apart
        uint32_t index = 0;  // into list_, plus one; 0 for an empty slot
    };
    size_t Find(std::string_view id, uint64_t hash) const;
    void Insert(uint64_t hash, size_t size, size_t index);
    std::vector<TSlot> slots_;
    // Bounds once read; reading again would give the same value or the same error.
    std::optional<TDateTime> dateFrom_, dateTo_;
    std::optional<int32_t> numberFrom_, numberTo_;
};

void MakeRank(const TallyRequest& request, const MesList& posts, RankList& list,
              MesRecord& topCharMes, MesRecord& topQuoteMes);
// The three sorts in turn, as the MakeOrderRank functions do them (the same order, ties
// included), with each record moved once. from, if given, receives for each place of the sorted
// list the place its record had before.
void SortRank(const TallyRequest& request, RankList& list, std::vector<size_t>* from = nullptr);

void MakeOrderRankChar(RankList& list);
void MakeOrderRankMes(RankList& list);
void MakeOrderRankAve(RankList& list);

// Larger key first: negative when a belongs before b, positive after, 0 for equal keys.
int CompareChars(const RankRecord& a, const RankRecord& b);
int ComparePosts(const RankRecord& a, const RankRecord& b);
int CompareAverage(const RankRecord& a, const RankRecord& b);

// Sorts list[l..r] in place, exactly as the system's quicksort does; equal keys end in the
// order this walk leaves them. The two ranges left after a partition are sorted independently,
// so the smaller is done first by recursion and the larger by the loop: the same result as
// always recursing on the left, with a stack depth that stays logarithmic.
template <class T, class Compare>
void SortRecRange(std::vector<T>& list, std::ptrdiff_t l, std::ptrdiff_t r, Compare compare) {
    while (l < r) {
        std::ptrdiff_t i = l, j = r;
        const T pivot = list[static_cast<size_t>((l + r) / 2)];
        do {
            while (compare(list[static_cast<size_t>(i)], pivot) < 0) ++i;
            while (compare(list[static_cast<size_t>(j)], pivot) > 0) --j;
            if (i <= j) {
                using std::swap;
                swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Left part l..j, right part i..r.
        if (j - l < r - i) {
            if (l < j) SortRecRange(list, l, j, compare);
            l = i;
        } else {
            if (i < r) SortRecRange(list, i, r, compare);
            r = j;
        }
    }
}

// The walk swaps indices, not records: it makes the same comparisons and the same swaps, so the
// records end in the same order, each moved once instead of at every swap.
template <class T, class Compare>
void SortRecList(std::vector<T>& list, Compare compare) {
    if (list.size() < 2) return;
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t{0});
    SortRecRange(order, 0, static_cast<std::ptrdiff_t>(order.size()) - 1,
                 [&](size_t a, size_t b) { return compare(list[a], list[b]); });
    std::vector<T> sorted;
    sorted.reserve(list.size());
    for (const size_t i : order) sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

// Releases every record of list; given no list, does nothing.
inline void ClearRecList(RankList* list) {
    if (list != nullptr) list->clear();
}

}  // namespace engine
