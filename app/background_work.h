// TBackgroundWork: what the window sees of work going on in a thread of its own (a tally run, a
// search of the posts): how far it has read, a way to ask it to stop, and whether it has ended.
// Its destructor stops it and waits for its thread.
#pragma once

#include <cstdint>

namespace app {

class TBackgroundWork {
public:
    virtual ~TBackgroundWork() = default;
    // Asks the work to stop at its next block; it then ends cancelled (unless it ended already).
    virtual void Cancel() = 0;
    // The bytes read so far, and all there are to read (0 until known, or when nothing read has
    // a size, such as a pipe).
    virtual uint64_t BytesRead() const = 0;
    virtual uint64_t BytesTotal() const = 0;
    virtual bool Finished() const = 0;
};

}  // namespace app
