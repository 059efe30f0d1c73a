// Replacing a file without ever losing the old one, and without being led to replace anything
// else: the bytes go to a new hidden file beside the target, made private (0600, a random name,
// never over an existing name) before a byte is written, flushed and then renamed over the
// target, so a reader or a crash sees the old bytes or the new ones, never a part, and nobody
// else sees the new bytes before they are in place with their final permissions.
//
// What is refused (false, nothing changed):
// - a path with another user's link on the way (trusted_links.h); a link of the user's own to a
//   regular file is written through: the link stays, the file it names is replaced;
// - a target that is not a regular file (a folder, FIFO, device, socket): the rename would
//   replace the node itself, which for /dev/null is the system's null device;
// - a file the user may not write, or one nobody may write (no write permission bit at all:
//   made read-only on purpose, which root's privilege does not override);
// - another user's file in a folder others may write: replacing it would make their file ours.
//
// A writable file in a folder that takes no new files is written in place: its new size is
// reserved on the disk first, so a full disk or a file size limit is met before any old byte
// changes; only an I/O error after that can leave it part written.
//
// Hidden files of our own naming that a killed earlier write left beside the target (their
// process gone, owned by the user) are removed at the next write of that target.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/trusted_links.h"

namespace files {

// The target checks of WriteFileReplacing alone: true when path names nothing yet, or a regular
// file it may replace. blocker, when given, says whose link or file refused it.
bool MayReplace(const std::string& path, Blocker* blocker = nullptr);

// False when the file could not be written whole: refused as above, or the folder refuses the
// new file and the target does not exist, the disk is full, the rename is refused. An existing
// target keeps its permission bits (never set-user-ID, set-group-ID or sticky: those stay
// behind); a new one gets 0666 less the umask.
bool WriteFileReplacing(const std::string& path, std::string_view bytes,
                        Blocker* blocker = nullptr);

// The same write for bytes that come in pieces (a listing written as it is made), with the same
// checks and guarantees: Open checks the target and creates the new file beside it, Write
// appends, Commit puts it in place. Until Commit nothing is replaced; a writer destroyed without
// Commit, or after a failed Write, removes its new file, so the target stays as it was and a
// target that did not exist is not created. A writable target in a folder that takes no new
// files is written in place by Commit, its bytes held in memory until then.
class TReplacingWriter {
public:
    TReplacingWriter();
    ~TReplacingWriter();
    TReplacingWriter(const TReplacingWriter&) = delete;
    TReplacingWriter& operator=(const TReplacingWriter&) = delete;

    // False when refused as WriteFileReplacing refuses (blocker says whose file or link).
    bool Open(const std::string& path, Blocker* blocker = nullptr);
    // False once a write has failed (a full disk, a size limit); Commit then fails too.
    bool Write(std::string_view bytes);
    bool Commit();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace files
