// Reading a file that ought to be small and regular (a settings file) without ever hanging on,
// or being flooded by, whatever else stands under its name: a FIFO, a device, a folder, a huge
// file. Nothing but a regular file is ever opened, and at most maxBytes + 1 bytes are read. The
// path is walked as trusted_links.h says.
#pragma once

#include <cstddef>
#include <string>

#include "files/trusted_links.h"

namespace files {

enum class ReadOutcome {
    Read,        // bytes hold the whole file
    Missing,     // nothing under the name (or a link to nothing, or a folder part missing)
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // more than maxBytes
    Untrusted,   // a link that another user owns is on the way (see trusted_links.h)
    NotOwned,    // the file belongs to another user (asked for with Owner::MineOrRoot)
    Unreadable,  // no permission, or a read failed
};

enum class Owner {
    Anyone,
    MineOrRoot,  // a file someone else owns is not read: a settings file they could have planted
};

// bytes is empty unless the outcome is Read. blocker, when given, says whose link or file was
// refused (Untrusted, NotOwned).
ReadOutcome ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes,
                          Owner owner = Owner::Anyone, Blocker* blocker = nullptr);

}  // namespace files
