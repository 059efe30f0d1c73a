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
// Memory: each distinct room and topic of the log being read, once (its bytes, two bytes, the
// caller's value, rounded up to 4 bytes, and 8 bytes of a table kept at most half full); the
// memory an earlier log took is reused, not added to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// The topic of a title; answer, when given, says whether the title began with a reply mark.
std::string_view PostTopic(std::string_view title, bool* answer = nullptr);

// Room and topic to a value of valueSize bytes (at most 16), the latest stored for them.
class TTopicTable {
public:
    explicit TTopicTable(size_t valueSize) : valueSize_(valueSize) {}
    // Stores value for room and topic; true with the value stored before copied to old when
    // there was one. One look-up either way.
    bool Exchange(uint8_t room, std::string_view topic, const void* value, void* old);
    void Clear();
    size_t Size() const { return count_; }
    // The bytes the table holds room for.
    size_t Bytes() const { return chunks_.size() * kChunk + slots_.capacity() * sizeof(TSlot); }

private:
    // An entry's place: its offset in the arena in steps of 4 bytes, plus one (0: none); the
    // hash's upper half, which also places the slot.
    struct TSlot {
        uint32_t place = 0;
        uint32_t hash = 0;
    };
    // The arena: chunks of kChunk bytes that entries never straddle. An entry is the value
    // (valueSize_ bytes), the room, the topic's length and its bytes, rounded up to 4 bytes.
    static constexpr size_t kChunk = size_t{64} << 10;
    char* At(uint32_t place) {
        const size_t offset = size_t{place - 1} * 4;
        return chunks_[offset / kChunk].get() + offset % kChunk;
    }
    uint32_t Append(uint8_t room, std::string_view topic, const void* value);
    void Grow();

    size_t valueSize_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t used_ = 0;  // bytes of the arena in use, across its chunks
    std::vector<TSlot> slots_;
    size_t count_ = 0;
};

// Links posts to the posts they answer, one post at a time in reading order. Value is what the
// caller keeps of a post to name it (a member's index, a post's number and line).
template <class Value>
class TThreadLinker {
    static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) <= 16);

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
        Value before;
        if (table_.Exchange(static_cast<uint8_t>(room), topic, &self, &before) && answer)
            return before;
        return std::nullopt;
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
