// Following a chain of symbolic links only where the link's owner could have written the file
// it names anyway.
//
// Another user may plant a link in a folder both of us can write (a download under /tmp, a
// shared folder) pointing at one of our files. The kernel's own guard against this
// (protected_symlinks) acts only in sticky folders and only on links it follows itself; the
// chain here is read in user space, so the rule is ours: a link is followed only when it
// belongs to the effective user or to root. Each link is checked and read through one
// descriptor, so a link swapped between the check and the read is never followed.
#pragma once

#include <optional>
#include <string>

namespace files {

// The path a chain of links at `path` ends in: `path` itself when it is no link, and possibly a
// name that does not exist (a dangling link). Nothing when a link of the chain belongs to
// another user, cannot be read, or the chain runs longer than 40 links. Only the last component
// is resolved here; folders along the way are the kernel's to follow.
std::optional<std::string> ResolveTrustedLinks(const std::string& path);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

}  // namespace files
