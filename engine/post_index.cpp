// The post index.
#include "engine/post_index.h"

namespace engine {

// Each entry keeps only where the post stands and its number; Member stays in first-counted order
// until Renumber.
void TPostIndex::Add(size_t file, const MesRecord& post, const TPostPlace& place, size_t member) {
    TIndexedPost e;
    e.Offset = place.Offset;
    e.Line = static_cast<uint64_t>(place.Line);
    e.File = file;
    e.Member = static_cast<uint32_t>(member);
    e.Number = post.Number;
    posts_.push_back(e);
}

void TPostIndex::Renumber(const std::vector<size_t>& placeOf) {
    // placeOf needs an element for every member index the entries hold.
    for (TIndexedPost& e : posts_) e.Member = static_cast<uint32_t>(placeOf[e.Member]);
}

}  // namespace engine
