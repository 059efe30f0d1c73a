// Reading a file that ought to be small and regular (a settings file) without ever hanging on,
// or being flooded by, whatever else stands under its name: a FIFO, a device, a folder, a huge
// file. Nothing but a regular file is ever opened, and at most maxBytes + 1 bytes are read.
#pragma once

#include <cstddef>
#include <string>

namespace files {

enum class ReadOutcome {
    Read,        // bytes hold the whole file
    Missing,     // nothing under the name (or a link to nothing)
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // more than maxBytes
    Untrusted,   // a link that another user owns is on the way (see trusted_links.h)
    Unreadable,  // no permission, or a read failed
};

// bytes is empty unless the outcome is Read.
ReadOutcome ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes);

}  // namespace files
