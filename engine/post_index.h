// TPostIndex: where each counted post of a run stands, gathered in the run's single pass as one
// more receiver of its posts.
//
// Positions, not texts: an entry is 24 bytes (the log, the header's line and offset, the member,
// the post's number), so a run of millions of posts can keep its index, and a post's fields and
// text are read back from its log when shown (TPostReader). Entries stand in reading order: the
// run's posts, the very posts the ranking counts, so a member's entries are as many as the
// report's 発言数 for that member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/post_records.h"

namespace engine {

struct TIndexedPost {
    uint64_t Offset = 0;  // where the header begins among the log's bytes as read
    uint64_t Line : 40;   // 1-based line of the header
    uint64_t File : 24;   // the entry of the request's logs
    uint32_t Member = 0;  // while the run lasts, in order of first counted post; after it, the
                          // member's place in TTallyResult::Members
    int32_t Number = 0;   // the header's, told when the post is read back
    TIndexedPost() : Line(0), File(0) {}

    TPostPlace Place() const { return TPostPlace{static_cast<int64_t>(Line), Offset, 0}; }
};
static_assert(sizeof(TIndexedPost) == 24);

class TPostIndex {
public:
    void Add(size_t file, const MesRecord& post, const TPostPlace& place, size_t member);
    // Members numbered by placeOf[first-counted order].
    void Renumber(const std::vector<size_t>& placeOf);
    const std::vector<TIndexedPost>& Posts() const { return posts_; }
    void Clear() { posts_ = {}; }
    // Gives back the room grown for more: an index kept after its run holds its entries only.
    void ShrinkToFit() { posts_.shrink_to_fit(); }
    // The bytes the index holds room for.
    size_t Bytes() const { return posts_.capacity() * sizeof(TIndexedPost); }

private:
    std::vector<TIndexedPost> posts_;
};

}  // namespace engine
