// Topics of titles and the table that finds a topic's latest post.
#include "engine/threads.h"

#include <algorithm>
#include <functional>

namespace engine {
namespace {

// Full-width forms, as CP932 codes.
constexpr std::string_view kFullReHeads[] = {"\x82\x71\x82\x85", "\x82\x71\x82\x64",
                                             "\x82\x92\x82\x85"};  // Ｒｅ ＲＥ ｒｅ
constexpr std::string_view kFullColon = "\x81\x46";                // ：
constexpr std::string_view kFullGreater = "\x81\x84";              // ＞
constexpr std::string_view kFullCaret = "\x81\x4F";                // ＾
constexpr std::string_view kFullBlank = "\x81\x40";                // the full-width space

bool FullDigitAt(std::string_view s, size_t i) {
    // ０ to ９: 824F to 8258.
    return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x82 &&
           static_cast<unsigned char>(s[i + 1]) >= 0x4F &&
           static_cast<unsigned char>(s[i + 1]) <= 0x58;
}

bool DigitAt(std::string_view s, size_t i) {
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// The length of the reply mark at s[i], or 0: all half-width or all full-width.
size_t MarkLength(std::string_view s, size_t i) {
    // Most titles begin with neither R, r nor a full-width letter.
    if (i >= s.size() || (s[i] != 'R' && s[i] != 'r' && s[i] != '\x82')) return 0;
    // A half-width mark is tried first: "Re:" and "Re>" are 3 bytes, and "Re^" needs at least one
    // digit and then ':', so "Re^12:x" gives 6 while "Re^:x" or "Re^12x" gives 0.
    const std::string_view at = s.substr(i);
    if (at.starts_with("Re") || at.starts_with("RE") || at.starts_with("re")) {
        if (at.size() < 3) return 0;
        if (at[2] == ':' || at[2] == '>') return 3;
        if (at[2] != '^') return 0;
        size_t k = 3;
        while (DigitAt(at, k)) ++k;
        return k > 3 && k < at.size() && at[k] == ':' ? k + 1 : 0;
    }
    // Full-width heads are 4 bytes and every full-width sign 2, so "Ｒｅ＾２：" gives 4 + 4 + 2 = 10: k
    // covers the caret and each digit, and then the colon is added.
    for (std::string_view head : kFullReHeads) {
        if (!at.starts_with(head)) continue;
        const std::string_view rest = at.substr(head.size());
        if (rest.starts_with(kFullColon) || rest.starts_with(kFullGreater)) return head.size() + 2;
        if (!rest.starts_with(kFullCaret)) return 0;
        size_t k = kFullCaret.size();
        while (FullDigitAt(rest, k)) k += 2;
        return k > kFullCaret.size() && rest.substr(k).starts_with(kFullColon)
                   ? head.size() + k + kFullColon.size()
                   : 0;
    }
    return 0;
}

size_t BlankLength(std::string_view s, size_t i) {
    if (i < s.size() && s[i] == ' ') return 1;
    return s.substr(i).starts_with(kFullBlank) ? kFullBlank.size() : 0;
}

}  // namespace

// Blanks are skipped only after a mark, never before the first: "Re: RE>  Hi" takes 3, a blank, 3,
// two blanks, then finds no mark, so the topic is "Hi"; " Re: Hi" and "Hi Re:" come back whole
// with answer false.
std::string_view PostTopic(std::string_view title, bool* answer) {
    size_t i = MarkLength(title, 0);
    if (answer != nullptr) *answer = i > 0;
    if (i == 0) return title;
    for (;;) {
        while (const size_t blank = BlankLength(title, i)) i += blank;
        const size_t mark = MarkLength(title, i);
        if (mark == 0) break;
        i += mark;
    }
    return title.substr(i);
}

namespace {

uint64_t TopicHash(uint8_t room, std::string_view topic) {
    // The room is folded into the hash and the shifts and multiply spread its bits; Exchange keeps
    // only the upper 32 bits.
    uint64_t h = std::hash<std::string_view>{}(topic) ^ (room + 1) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 29);
}

}  // namespace

bool TTopicTable::Exchange(uint8_t room, std::string_view topic, const void* value, void* old) {
    // A title is at most 42 bytes; the length byte holds any topic of one.
    topic = topic.substr(0, 255);
    // Growing before the probe keeps the table at most half full after the insert, so the probe
    // loop below always reaches an empty slot and ends.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = static_cast<uint32_t>(TopicHash(room, topic) >> 32);
    const size_t mask = slots_.size() - 1;
    // Linear probing from the low bits of the kept hash; the table size is a power of two, so the
    // mask wraps the index.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        TSlot& slot = slots_[at];
        if (slot.place == 0) {
            slot = {Append(room, topic, value), hash};
            ++count_;
            return false;
        }
        if (slot.hash != hash) continue;
        char* e = At(slot.place);
        const char* key = e + valueSize_;
        if (static_cast<uint8_t>(key[0]) == room && static_cast<uint8_t>(key[1]) == topic.size() &&
            std::memcmp(key + 2, topic.data(), topic.size()) == 0) {
            // The old value is copied out before the new one overwrites it in place; the key bytes
            // stay as they are.
            std::memcpy(old, e, valueSize_);
            std::memcpy(e, value, valueSize_);
            return true;
        }
    }
}

uint32_t TTopicTable::Append(uint8_t room, std::string_view topic, const void* value) {
    // Value, room byte, length byte and topic, rounded up to 4: with an 8-byte value, a 10-byte
    // topic takes 20 bytes and an 11-byte one 24.
    const size_t size = (valueSize_ + 2 + topic.size() + 3) / 4 * 4;
    // An entry that would cross the end of the current chunk starts the next chunk instead,
    // leaving the rest unused; an entry is at most 16 + 2 + 255 bytes, so it always fits in a
    // chunk.
    if (used_ % kChunk + size > kChunk) used_ = (used_ / kChunk + 1) * kChunk;
    // A chunk is allocated only when the arena first reaches it; after Clear the existing chunks
    // are written over.
    if (used_ / kChunk == chunks_.size()) chunks_.emplace_back(new char[kChunk]);
    // used_ is always a multiple of 4, so place counts 4-byte steps, and the +1 keeps 0 free to
    // mark an empty slot.
    const uint32_t place = static_cast<uint32_t>(used_ / 4 + 1);
    char* e = At(place);
    std::memcpy(e, value, valueSize_);
    e[valueSize_] = static_cast<char>(room);
    e[valueSize_ + 1] = static_cast<char>(topic.size());
    std::memcpy(e + valueSize_ + 2, topic.data(), topic.size());
    used_ += size;
    return place;
}

void TTopicTable::Grow() {
    // Slots move by their stored hash alone, without reading the arena; sizes stay powers of two
    // from 64 up.
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), TSlot{});
    const size_t mask = slots_.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.place == 0) continue;
        size_t at = slot.hash & mask;
        while (slots_[at].place != 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void TTopicTable::Clear() {
    // Keeps the chunks and the slot array's size, so the next log writes over the memory the last
    // one took.
    if (count_ == 0) return;
    used_ = 0;
    std::fill(slots_.begin(), slots_.end(), TSlot{});
    count_ = 0;
}

std::vector<ptrdiff_t> LinkAnswers(const std::vector<TThreadPost>& posts) {
    // One linker runs over the whole list, and a change of File clears its table, so answers never
    // cross logs; each post's value is its own index.
    std::vector<ptrdiff_t> answers(posts.size(), -1);
    TThreadLinker<ptrdiff_t> linker;
    for (size_t i = 0; i < posts.size(); ++i) {
        const TThreadPost& p = posts[i];
        if (const auto answered = linker.Link(p.File, p.RoomNo, p.Title, static_cast<ptrdiff_t>(i)))
            answers[i] = *answered;
    }
    return answers;
}

}  // namespace engine
