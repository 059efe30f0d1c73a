// Period filter, member totals, top posts, and the three ranks.
#include "engine/ranking.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "engine/texts.h"

namespace engine {
namespace {

bool IsDeletedPost(const MesRecord& post) {
    const std::string& head = text::DeletedTitleHead();
    return post.ID == text::kHiddenID || post.Title.compare(0, head.size(), head) == 0;
}

// IDs are 8 bytes in practice: a multiply of their bytes spreads them well enough. For IDs of up
// to 8 bytes and one size, every step is one to one (an odd multiply, an xor, an xor-shift), so
// equal hashes mean equal IDs.
uint64_t HashID(std::string_view id) {
    uint64_t h = id.size() * 0x9E3779B97F4A7C15ULL;
    size_t i = 0;
    for (; i + 8 <= id.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, id.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    }
    uint64_t w = 0;
    std::memcpy(&w, id.data() + i, id.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 29);
}

int Sign(int64_t v) {
    return (v > 0) - (v < 0);
}

}  // namespace

MesRecord StartingTopPost() {
    MesRecord top;
    top.ID = std::string(text::kHiddenID);
    top.Posted = StrToDateTime(text::kStartDateTime);
    return top;
}

TRankBuilder::TRankBuilder(const TallyRequest& request, RankList& list, MesRecord& topCharMes,
                           MesRecord& topQuoteMes)
    : request_(request), list_(list), topChar_(topCharMes), topQuote_(topQuoteMes) {
    for (size_t i = 0; i < list_.size(); ++i) {
        const uint64_t h = HashID(list_[i].ID);
        if (Find(list_[i].ID, h) == 0) Insert(h, list_[i].ID.size(), i);
    }
}

size_t TRankBuilder::Expect(std::string_view id) const {
    const size_t found = Find(id, HashID(id));
    if (found == 0) return kNotCounted;
    const RankRecord* member = &list_[found - 1];
    __builtin_prefetch(member);
    __builtin_prefetch(reinterpret_cast<const char*>(member + 1) - 1);
    return found - 1;
}

size_t TRankBuilder::Find(std::string_view id, uint64_t hash) const {
    if (slots_.empty()) return 0;
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const TSlot& s = slots_[at];
        if (s.index == 0) return 0;
        if (s.hash == hash && s.size == id.size() &&
            (id.size() <= 8 || list_[s.index - 1].ID == id))
            return s.index;
    }
}

void TRankBuilder::Insert(uint64_t hash, size_t size, size_t index) {
    if (2 * (list_.size() + 1) > slots_.size()) {
        std::vector<TSlot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), TSlot{});
        for (const TSlot& s : old)
            if (s.index != 0) Insert(s.hash, s.size, s.index - 1);
    }
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].index != 0) at = (at + 1) & mask;
    slots_[at] = {hash, static_cast<uint32_t>(size), static_cast<uint32_t>(index + 1)};
}

bool TRankBuilder::InPeriod(const MesRecord& post) {
    switch (request_.PeriodMode) {
        case PeriodDate:
            if (!dateFrom_) dateFrom_ = StrToDate(request_.DateFrom);
            if (*dateFrom_ > post.Posted) return false;
            if (!dateTo_) dateTo_ = StrToDate(request_.DateTo);
            return post.Posted < *dateTo_ + 1.0;
        case PeriodNumber:
            if (!numberFrom_) numberFrom_ = StrToInt(request_.NumberFrom);
            if (*numberFrom_ > post.Number) return false;
            if (!numberTo_) numberTo_ = StrToInt(request_.NumberTo);
            return post.Number <= *numberTo_;
        default:
            return true;
    }
}

bool TRankBuilder::Counts(const MesRecord& post) {
    return InPeriod(post) && !IsDeletedPost(post);
}

size_t TRankBuilder::Add(const MesRecord& post) {
    if (!Counts(post)) return kNotCounted;
    if (topChar_.TotalChars < post.TotalChars) topChar_ = post;
    if (topQuote_.QuotedChars < post.QuotedChars) topQuote_ = post;
    const uint64_t hash = HashID(post.ID);
    if (const size_t found = Find(post.ID, hash); found != 0) {
        RankRecord& member = list_[found - 1];
        member.Handle = post.Handle;
        member.TotalChars += post.TotalChars;
        member.QuotedChars += post.QuotedChars;
        member.Posts += 1;
        return found - 1;
    }
    RankRecord member;
    member.ID = post.ID;
    member.Handle = post.Handle;
    member.TotalChars = post.TotalChars;
    member.QuotedChars = post.QuotedChars;
    member.Posts = 1;
    Insert(hash, post.ID.size(), list_.size());
    list_.push_back(std::move(member));
    return list_.size() - 1;
}

void MakeRank(const TallyRequest& request, const MesList& posts, RankList& list,
              MesRecord& topCharMes, MesRecord& topQuoteMes) {
    TRankBuilder builder(request, list, topCharMes, topQuoteMes);
    for (const MesRecord& post : posts) builder.Add(post);
}

int CompareChars(const RankRecord& a, const RankRecord& b) {
    return Sign(b.TotalChars - a.TotalChars);
}

int ComparePosts(const RankRecord& a, const RankRecord& b) {
    return Sign(b.Posts - a.Posts);
}

int CompareAverage(const RankRecord& a, const RankRecord& b) {
    if (a.Average > b.Average) return -1;
    if (a.Average < b.Average) return 1;
    return 0;
}

namespace {

// One sort over order (the records' places, in the order of the sorts before), by a key, larger
// first: the quicksort walks the keys beside their places, so it makes the comparisons and swaps
// it would make on the records (as CompareChars, ComparePosts and CompareAverage compare them),
// on a small array with the comparison inlined. Then numbers the key's ranks: equal keys share
// the rank of the first of them, and the next different key takes its own position (1, 2, 2, 4).
template <class Key, class KeyOf, class SetRank>
void SortPlaces(RankList& list, std::vector<size_t>& order, KeyOf keyOf, SetRank setRank) {
    std::vector<std::pair<Key, size_t>> keyed(order.size());
    for (size_t k = 0; k < order.size(); ++k) keyed[k] = {keyOf(list[order[k]]), order[k]};
    SortRecRange(keyed, 0, static_cast<std::ptrdiff_t>(keyed.size()) - 1,
                 [](const std::pair<Key, size_t>& a, const std::pair<Key, size_t>& b) {
                     return a.first > b.first ? -1 : a.first < b.first ? 1 : 0;
                 });
    Key previous{};
    size_t runStart = 0;
    for (size_t k = 0; k < keyed.size(); ++k) {
        order[k] = keyed[k].second;
        if (keyed[k].first != previous) {
            previous = keyed[k].first;
            runStart = k;
        }
        setRank(list[order[k]], static_cast<int32_t>(runStart + 1));
    }
}

void OrderByChars(RankList& list, std::vector<size_t>& order) {
    SortPlaces<int64_t>(
        list, order, [](const RankRecord& r) { return r.TotalChars; },
        [](RankRecord& r, int32_t rank) { r.CharRank = rank; });
}

void OrderByPosts(RankList& list, std::vector<size_t>& order) {
    SortPlaces<int64_t>(
        list, order, [](const RankRecord& r) { return r.Posts; },
        [](RankRecord& r, int32_t rank) { r.MesRank = rank; });
}

void OrderByAverage(RankList& list, std::vector<size_t>& order) {
    for (RankRecord& r : list)
        r.Average = static_cast<double>(r.TotalChars) / static_cast<double>(r.Posts);
    SortPlaces<double>(
        list, order, [](const RankRecord& r) { return r.Average; },
        [](RankRecord& r, int32_t rank) { r.AveRank = rank; });
}

std::vector<size_t> Unsorted(const RankList& list) {
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t{0});
    return order;
}

// Puts the records in order, each moved once.
void Arrange(RankList& list, const std::vector<size_t>& order) {
    RankList sorted;
    sorted.reserve(list.size());
    for (const size_t i : order) sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

// Sorts list by one key and numbers its ranks.
void MakeOrderRank(RankList& list, void (*orderBy)(RankList&, std::vector<size_t>&)) {
    std::vector<size_t> order = Unsorted(list);
    orderBy(list, order);
    Arrange(list, order);
}

}  // namespace

void MakeOrderRankChar(RankList& list) {
    MakeOrderRank(list, OrderByChars);
}

void MakeOrderRankMes(RankList& list) {
    MakeOrderRank(list, OrderByPosts);
}

void MakeOrderRankAve(RankList& list) {
    MakeOrderRank(list, OrderByAverage);
}

// The MakeOrderRank sorts in turn, on the places alone: the records move once, at the end.
void SortRank(const TallyRequest& request, RankList& list, std::vector<size_t>* from) {
    std::vector<size_t> order = Unsorted(list);
    OrderByAverage(list, order);
    if (request.TallyKind == ByChars) {
        OrderByPosts(list, order);
        OrderByChars(list, order);
    } else {
        OrderByChars(list, order);
        OrderByPosts(list, order);
    }
    Arrange(list, order);
    if (from != nullptr) *from = std::move(order);
}

}  // namespace engine
