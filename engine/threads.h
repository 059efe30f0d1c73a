// Threads: which earlier post each post answers.
//
// A post's topic is its title as stored (the first 42 bytes) without the reply marks it begins
// with. A mark is Re, RE or re followed by ":", ">" or "^" + digits + ":" (Re:, Re>, Re^2:), or
// the same wholly in full-width forms (Ｒｅ：, ＲＥ＾２：). The title must begin with a mark;
// marks may repeat, and the blanks (half- or full-width) between them and after the last are
// left out. Nothing else is trimmed, and topics compare byte for byte.
//
// A post whose title began with a mark answers the nearest earlier post, in reading order, of
// the same log and the same room with the same topic (which may itself be an answer); with none,
// it answers nothing. Only the posts handed in take part: a run hands in the posts it counts, so
// deleted posts and posts outside the period are never answered. A log given twice is two logs.
//
// Memory: each distinct room and topic of the log being read, once (its bytes, a small header,
// the caller's value and a slot of 8 bytes in a table kept at most half full); nothing of an
// earlier log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// The topic of a title; answer, when given, says whether the title began with a reply mark.
std::string_view PostTopic(std::string_view title, bool* answer = nullptr);

// Room and topic to a value of valueSize bytes, the latest stored for them.
class TTopicTable {
public:
    explicit TTopicTable(size_t valueSize) : valueSize_(valueSize) {}
    // The value stored for room and topic, or null. Valid until the next Put or Clear.
    const char* Find(uint8_t room, std::string_view topic) const;
    // Stores value (valueSize bytes) for room and topic, over the one stored before.
    void Put(uint8_t room, std::string_view topic, const void* value);
    void Clear();
    size_t Size() const { return count_; }
    // The bytes the table holds room for.
    size_t Bytes() const { return arena_.capacity() + slots_.capacity() * sizeof(uint64_t); }

private:
    // 0 for an empty slot; else the entry's place in arena_ plus one (low 40 bits) and the top
    // bits of its hash.
    static constexpr int kPlaceBits = 40;
    static uint64_t Hash(uint8_t room, std::string_view topic);
    // The slot holding room and topic, or the empty slot where they would go.
    size_t Probe(uint64_t hash, uint8_t room, std::string_view topic) const;
    void Grow();

    size_t valueSize_;
    // Entries one after another: room, topic length, the value, the topic's bytes.
    std::vector<char> arena_;
    std::vector<uint64_t> slots_;
    size_t count_ = 0;
};

// Links posts to the posts they answer, one post at a time in reading order. Value is what the
// caller keeps of a post to name it (a member's index, a post's number and line).
template <class Value>
class TThreadLinker {
    static_assert(std::is_trivially_copyable_v<Value>);

public:
    // The value of the post that this post (of log `file`, room, title as stored) answers, if
    // any; the post then becomes the latest of its room and topic, with value self.
    std::optional<Value> Link(size_t file, int32_t room, std::string_view title,
                              const Value& self) {
        if (file != file_) {
            table_.Clear();
            file_ = file;
        }
        bool answer = false;
        const std::string_view topic = PostTopic(title, &answer);
        // Rooms are two digits in a date line: 0 to 99.
        const uint8_t key = static_cast<uint8_t>(room);
        std::optional<Value> answered;
        if (answer) {
            if (const char* found = table_.Find(key, topic)) {
                Value v;
                std::memcpy(&v, found, sizeof v);
                answered = v;
            }
        }
        table_.Put(key, topic, &self);
        return answered;
    }
    size_t Bytes() const { return table_.Bytes(); }

private:
    TTopicTable table_{sizeof(Value)};
    size_t file_ = static_cast<size_t>(-1);
};

// One post as the thread rule sees it.
struct TThreadPost {
    size_t File = 0;  // which log, in the order read
    int32_t RoomNo = 0;
    std::string_view Title;  // as stored
};

// For each post, in the order given (reading order), the index of the post it answers, or -1.
std::vector<ptrdiff_t> LinkAnswers(const std::vector<TThreadPost>& posts);

}  // namespace engine
