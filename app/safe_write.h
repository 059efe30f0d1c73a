// Replacing a file without ever losing the old one: the bytes go to a new file beside it, which
// is flushed and then renamed over the target. A failure at any step leaves the target as it was
// and removes the new file.
#pragma once

#include <string>
#include <string_view>

namespace app {

// False when the file could not be written whole (the folder refuses a new file, the disk is
// full, the rename is refused). An existing target keeps its permission bits; a new one gets
// 0666 less the umask. A target that is a symbolic link is written through: the link stays and
// the file it names is replaced.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace app
