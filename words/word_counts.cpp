/*
 * Counts kept words per member and per month and turns the counts into ranked results. Words are
 * interned to dense ids, and a post's ids wait in pending_ until Commit adds them to the totals
 * and to the member's and month's counts, or Discard drops them; a dictionary entry's id is cached
 * so Known can count a token without its feature. Separately filled counters join through Merge,
 * and Finish builds the word list, month tops and each member's words and keywords from the
 * TPairCounts tables.
 */
#include "words/word_counts.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "words/keyness.h"
#include "words/word_rules.h"

namespace words {
namespace {

// A post's waiting words are folded into counts past this many.
constexpr size_t kPendingFold = size_t{1} << 16;

// Spreads the key's high bits into the low bits that pick a cell, so pairs differing only in
// member or month still scatter.
uint64_t Mix(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDULL;
    key ^= key >> 33;
    return key;
}

// Words are a few bytes of UTF-8: eight at a time, then mixed.
uint64_t HashWord(std::string_view s) {
    // Seeding with the length keeps words apart that differ only by trailing zero bytes, since the
    // tail chunk is zero-padded.
    uint64_t h = s.size() * 0x9E3779B97F4A7C15ULL;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, s.data() + i, 8);
        h = (h ^ chunk) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    if (i < s.size()) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, s.data() + i, s.size() - i);
        h = (h ^ chunk) * 0x9E3779B97F4A7C15ULL;
    }
    return Mix(h);
}

}  // namespace

void TPairCounts::Add(uint32_t high, uint32_t low, int64_t count) {
    // Growing before the insert keeps the table at most half full, so each probe meets an empty
    // cell and runs stay short.
    if (2 * (size_ + 1) > cells_.size()) Grow();
    // Member 3 and word 7 give the key 3·2^32 + 7; a repeated pair adds to its one cell.
    const uint64_t key = uint64_t{high} << 32 | low;
    const size_t mask = cells_.size() - 1;
    for (size_t at = Mix(key) & mask;; at = (at + 1) & mask) {
        TCell& c = cells_[at];
        if (c.Key == key) {
            c.Count += count;
            return;
        }
        if (c.Key == kEmpty) {
            c.Key = key;
            c.Count = count;
            ++size_;
            return;
        }
    }
}

void TPairCounts::Grow() {
    std::vector<TCell> cells = std::move(cells_);
    // Each size is at least 1024 and double the last, as the mask needs a power of two; every key
    // is placed again because its cell depends on the mask.
    cells_.assign(std::max<size_t>(1024, cells.size() * 2), TCell{});
    const size_t mask = cells_.size() - 1;
    for (const TCell& c : cells) {
        if (c.Key == kEmpty) continue;
        size_t at = Mix(c.Key) & mask;
        while (cells_[at].Key != kEmpty) at = (at + 1) & mask;
        cells_[at] = c;
    }
}

uint32_t TWordCounter::Intern(std::string_view word) {
    // Kept at most half full; slots hold only a 32-bit tag and the id, and the word compare runs
    // only when tags agree.
    if (2 * (words_.size() + 1) > slots_.size()) GrowSlots();
    const uint64_t hash = HashWord(word);
    const uint32_t tag = static_cast<uint32_t>(hash);
    const size_t mask = slots_.size() - 1;
    // The high half of the hash picks the start cell and the low half is the tag, so the two tests
    // use different bits.
    size_t at = (hash >> 32) & mask;
    for (;; at = (at + 1) & mask) {
        const TSlot& slot = slots_[at];
        if (slot.Id == kNoId) break;
        if (slot.Hash == tag && words_[slot.Id] == word) return slot.Id;
    }
    const uint32_t id = static_cast<uint32_t>(words_.size());
    slots_[at] = {tag, id};
    words_.emplace_back(word);
    // A stop word is interned like any other, but flagged so Count passes it over.
    stopped_.push_back(stops_->Contains(word) ? 1 : 0);
    totals_.push_back(0);
    // INT32_MAX means no month yet, so the first Commit's std::min takes its month.
    firstMonth_.push_back(INT32_MAX);
    monthCounts_.push_back(0);
    return id;
}

void TWordCounter::GrowSlots() {
    slots_.assign(std::max<size_t>(1024, slots_.size() * 2), TSlot{});
    const size_t mask = slots_.size() - 1;
    for (uint32_t id = 0; id < words_.size(); ++id) {
        const uint64_t hash = HashWord(words_[id]);
        size_t at = (hash >> 32) & mask;
        while (slots_[at].Id != kNoId) at = (at + 1) & mask;
        slots_[at] = {static_cast<uint32_t>(hash), id};
    }
}

void TWordCounter::FlushMonth() {
    // monthUsed_ lists just the ids touched this month, so a flush costs the month's words, not
    // the vocabulary.
    for (const uint32_t id : monthUsed_) {
        monthWords_.Add(static_cast<uint32_t>(month_), id, monthCounts_[id]);
        monthCounts_[id] = 0;
    }
    monthUsed_.clear();
}

bool TWordCounter::Known(const void* entry) {
    if (entries_.empty()) return false;
    const size_t mask = entries_.size() - 1;
    for (size_t at = Mix(reinterpret_cast<uintptr_t>(entry)) & mask;; at = (at + 1) & mask) {
        const TEntry& e = entries_[at];
        if (e.Key == entry) {
            // An entry cached with kNoId is still known, so its token is dropped without reading
            // the feature.
            if (e.Id != kNoId) Count(e.Id);
            return true;
        }
        if (e.Key == nullptr) return false;
    }
}

void TWordCounter::Token(const TToken& token) {
    const std::string_view word = KeptWord(token);
    // An empty kept word counts nothing; its entry may still be remembered with kNoId.
    const uint32_t id = word.empty() ? kNoId : Intern(word);
    if (id != kNoId) Count(id);
    // The word is the surface only for a kept part of speech without a base form.
    if (token.Entry != nullptr &&
        (!token.Base.empty() || !KeptPartOfSpeech(token.Pos1, token.Pos2)))
        Remember(token.Entry, id);
}

void TWordCounter::Remember(const void* entry, uint32_t id) {
    // Same growth rule as the other tables: old entries are placed again under the new mask first.
    if (2 * (entryCount_ + 1) > entries_.size()) {
        std::vector<TEntry> old = std::move(entries_);
        entries_.assign(std::max<size_t>(1024, old.size() * 2), TEntry{});
        const size_t mask = entries_.size() - 1;
        for (const TEntry& e : old) {
            if (e.Key == nullptr) continue;
            size_t at = Mix(reinterpret_cast<uintptr_t>(e.Key)) & mask;
            while (entries_[at].Key != nullptr) at = (at + 1) & mask;
            entries_[at] = e;
        }
    }
    const size_t mask = entries_.size() - 1;
    size_t at = Mix(reinterpret_cast<uintptr_t>(entry)) & mask;
    while (entries_[at].Key != nullptr && entries_[at].Key != entry) at = (at + 1) & mask;
    if (entries_[at].Key == nullptr) ++entryCount_;
    entries_[at] = {entry, id};
}

void TWordCounter::Count(uint32_t id) {
    // Stop words never reach pending_, so they add to no total and no member's tokens.
    if (stopped_[id]) return;
    pending_.push_back(id);
    // Every 65536 tokens of one post fold into pendingFolded_, keeping pending_ bounded; Commit
    // reads both.
    if (pending_.size() >= kPendingFold) {
        for (const uint32_t w : pending_) ++pendingFolded_[w];
        pending_.clear();
    }
}

void TWordCounter::Expressions(const TExpressions& found) {
    // Held until Commit, so a discarded post adds no expressions.
    pendingExpressions_.Laughs += found.Laughs;
    pendingExpressions_.Kaomoji += found.Kaomoji;
    pendingExpressions_.Questions += found.Questions;
    pendingExpressions_.Exclamations += found.Exclamations;
}

void TWordCounter::Commit(uint32_t member, int32_t month) {
    // Members may come in any order; the per-member vectors grow zero-filled to the highest index.
    if (member >= tokens_.size()) {
        tokens_.resize(member + 1, 0);
        expressions_.resize(member + 1);
    }
    // A month met again later adds to its existing pairs, as TPairCounts::Add accumulates, so
    // months need not come grouped.
    if (month != month_) {
        FlushMonth();
        month_ = month;
    }
    const auto add = [&](uint32_t id, int64_t count) {
        totals_[id] += count;
        firstMonth_[id] = std::min(firstMonth_[id], month);
        memberWords_.Add(member, id, count);
        // The first count of a word this month lists it for FlushMonth.
        if (monthCounts_[id] == 0) monthUsed_.push_back(id);
        monthCounts_[id] += count;
        tokens_[member] += count;
    };
    for (const uint32_t id : pending_) add(id, 1);
    for (const auto& [id, count] : pendingFolded_) add(id, count);
    TExpressions& e = expressions_[member];
    e.Laughs += pendingExpressions_.Laughs;
    e.Kaomoji += pendingExpressions_.Kaomoji;
    e.Questions += pendingExpressions_.Questions;
    e.Exclamations += pendingExpressions_.Exclamations;
    Discard();
}

void TWordCounter::Discard() {
    pending_.clear();
    pendingFolded_.clear();
    pendingExpressions_ = {};
}

void TWordCounter::Merge(TWordCounter& other) {
    // Both flush first so each counter's current month is in monthWords_ before pairs are copied.
    FlushMonth();
    other.FlushMonth();
    std::vector<uint32_t> to(other.words_.size(), 0);
    for (size_t id = 0; id < other.words_.size(); ++id) {
        // A word without total appears in no pair, so it needs no mapping.
        if (other.totals_[id] == 0) continue;
        const uint32_t mine = Intern(other.words_[id]);
        to[id] = mine;
        totals_[mine] += other.totals_[id];
        firstMonth_[mine] = std::min(firstMonth_[mine], other.firstMonth_[id]);
    }
    other.memberWords_.ForEach([&](uint32_t member, uint32_t id, int64_t count) {
        memberWords_.Add(member, to[id], count);
    });
    other.monthWords_.ForEach(
        [&](uint32_t month, uint32_t id, int64_t count) { monthWords_.Add(month, to[id], count); });
    if (other.tokens_.size() > tokens_.size()) {
        tokens_.resize(other.tokens_.size(), 0);
        expressions_.resize(other.tokens_.size());
    }
    for (size_t m = 0; m < other.tokens_.size(); ++m) {
        tokens_[m] += other.tokens_[m];
        TExpressions& e = expressions_[m];
        const TExpressions& o = other.expressions_[m];
        e.Laughs += o.Laughs;
        e.Kaomoji += o.Kaomoji;
        e.Questions += o.Questions;
        e.Exclamations += o.Exclamations;
    }
    // other is left empty with the same stop list, so merging it again adds nothing twice.
    other = TWordCounter(*other.stops_);
}

void TWordCounter::Finish(const std::vector<int32_t>& months, const std::vector<size_t>& places,
                          TWordsResult& out) {
    // The month still being filled joins the pairs read below.
    FlushMonth();
    const auto bytesLess = [&](uint32_t a, uint32_t b) { return words_[a] < words_[b]; };
    // Words by count, ties by their bytes.
    std::vector<uint32_t> order;
    for (uint32_t id = 0; id < words_.size(); ++id)
        if (totals_[id] > 0) order.push_back(id);
    // Only words with a total are ranked; rank groups the month counts below.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return totals_[a] != totals_[b] ? totals_[a] > totals_[b] : bytesLess(a, b);
    });
    std::vector<uint32_t> rank(words_.size(), 0);
    for (size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<uint32_t>(r);

    std::vector<int64_t> users(words_.size(), 0);
    struct TCell {
        uint32_t key;  // member or month
        uint32_t word;
        int64_t count;
    };
    std::vector<TCell> byMember;
    byMember.reserve(memberWords_.Size());
    // Each (member, word) pair is one cell, so users counts distinct members.
    memberWords_.ForEach([&](uint32_t member, uint32_t id, int64_t count) {
        ++users[id];
        byMember.push_back({member, id, count});
    });
    out.Words.clear();
    out.Words.reserve(order.size());
    for (const uint32_t id : order)
        out.Words.push_back({words_[id], totals_[id], users[id], firstMonth_[id]});

    // Each word's months, in the order of the words.
    std::vector<TCell> byMonth;
    byMonth.reserve(monthWords_.Size());
    monthWords_.ForEach([&](uint32_t month, uint32_t id, int64_t count) {
        byMonth.push_back({month, id, count});
    });
    std::sort(byMonth.begin(), byMonth.end(), [&](const TCell& a, const TCell& b) {
        return rank[a.word] != rank[b.word] ? rank[a.word] < rank[b.word] : a.key < b.key;
    });
    out.MonthCounts.clear();
    // Offsets: each word's month count goes in the slot after its rank, then a running sum makes
    // word r's months MonthCounts[MonthStarts[r], MonthStarts[r+1]); counts 0,2,3 sum to 0,2,5.
    out.MonthStarts.assign(order.size() + 1, 0);
    for (const TCell& c : byMonth) {
        out.MonthCounts.push_back({static_cast<int32_t>(c.key), c.count});
        ++out.MonthStarts[rank[c.word] + 1];
    }
    for (size_t r = 0; r < order.size(); ++r) out.MonthStarts[r + 1] += out.MonthStarts[r];

    // Each month's top words.
    std::sort(byMonth.begin(), byMonth.end(), [&](const TCell& a, const TCell& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.count != b.count ? a.count > b.count : bytesLess(a.word, b.word);
    });
    out.Months.clear();
    size_t cell = 0;
    // One forward cursor serves all months, so months must ascend; a month without counts gets an
    // empty Top.
    for (const int32_t month : months) {
        TMonthWords m;
        m.Month = month;
        while (cell < byMonth.size() && static_cast<int32_t>(byMonth[cell].key) < month) ++cell;
        for (; cell < byMonth.size() && static_cast<int32_t>(byMonth[cell].key) == month; ++cell)
            if (m.Top.size() < kMonthWords)
                m.Top.push_back({words_[byMonth[cell].word], byMonth[cell].count});
        out.Months.push_back(std::move(m));
    }

    // Each member's words and keywords, against the rest of the run.
    int64_t allTokens = 0;
    for (const int64_t t : tokens_) allTokens += t;
    // places maps a counter member to its place in out.Members; members beyond places are passed
    // over.
    out.Members.assign(places.size(), TMemberWords{});
    for (size_t m = 0; m < places.size() && m < tokens_.size(); ++m) {
        TMemberWords& member = out.Members[places[m]];
        member.Tokens = tokens_[m];
        member.Expressions = expressions_[m];
    }
    std::sort(byMember.begin(), byMember.end(),
              [](const TCell& a, const TCell& b) { return a.key < b.key; });
    struct TScored {
        uint32_t word;
        int64_t count;
        double score;
    };
    std::vector<TScored> scored;
    for (size_t begin = 0; begin < byMember.size();) {
        const uint32_t m = byMember[begin].key;
        size_t end = begin;
        while (end < byMember.size() && byMember[end].key == m) ++end;
        if (m >= places.size()) {
            begin = end;
            continue;
        }
        TMemberWords& member = out.Members[places[m]];
        // c is the member's kept tokens and d everyone else's; the rest used a word its total less
        // the member's count.
        const int64_t c = tokens_[m], d = allTokens - c;
        scored.clear();
        for (size_t i = begin; i < end; ++i) {
            const TCell& x = byMember[i];
            scored.push_back({x.word, x.count, Keyness(x.count, totals_[x.word] - x.count, c, d)});
        }
        const size_t words = std::min(kMemberWords, scored.size());
        std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(words),
                          scored.end(), [&](const TScored& a, const TScored& b) {
                              return a.count != b.count ? a.count > b.count
                                                        : bytesLess(a.word, b.word);
                          });
        for (size_t i = 0; i < words; ++i)
            member.Words.push_back({words_[scored[i].word], scored[i].count});
        // Only words scored above zero are keywords; the sort after the partition breaks ties by
        // count and bytes, so order is fixed. A lone member has d = 0 and gets no keywords.
        const auto kept = std::partition(scored.begin(), scored.end(),
                                         [](const TScored& s) { return s.score > 0; });
        const size_t keys =
            std::min<size_t>(kMemberWords, static_cast<size_t>(kept - scored.begin()));
        std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keys), kept,
                          [&](const TScored& a, const TScored& b) {
                              if (a.score != b.score) return a.score > b.score;
                              return a.count != b.count ? a.count > b.count
                                                        : bytesLess(a.word, b.word);
                          });
        for (size_t i = 0; i < keys; ++i)
            member.Keywords.push_back({words_[scored[i].word], scored[i].count, scored[i].score});
        begin = end;
    }
}

}  // namespace words
