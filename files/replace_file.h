// Replacing a file without ever losing the old one, and without being led to replace anything
// else: the bytes go to a new hidden file beside the target, which is flushed and then renamed
// over it, so a reader or a crash sees the old bytes or the new ones, never a part.
//
// What is refused (false, nothing changed):
// - a path through a symbolic link that another user owns (trusted_links.h); a link of the
//   user's own to a regular file is written through: the link stays, the file it names is
//   replaced;
// - a target that is not a regular file (a folder, FIFO, device, socket): the rename would
//   replace the node itself, which for /dev/null is the system's null device;
// - a file the user may not write, or one nobody may write (no write permission bit at all:
//   made read-only on purpose, which root's privilege does not override).
//
// A writable file in a folder that takes no new files is written in place: its new size is
// reserved on the disk first, so a full disk or a file size limit is met before any old byte
// changes; only an I/O error after that can leave it part written.
//
// Hidden files of our own naming that a killed earlier write left beside the target (their
// process gone, owned by the user) are removed at the next write of that target.
#pragma once

#include <string>
#include <string_view>

namespace files {

// The target checks of WriteFileReplacing alone: true when path names nothing yet, or a regular
// file it may replace.
bool MayReplace(const std::string& path);

// False when the file could not be written whole: refused as above, or the folder refuses the
// new file and the target does not exist, the disk is full, the rename is refused. An existing
// target keeps its permission bits; a new one gets 0666 less the umask.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace files
