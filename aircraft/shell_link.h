// A reader of shell link (.lnk) files, from the format's public description: a 76-byte header
// with its class id, an optional item id list, then the link info, whose local base path and
// common path suffix together name the target.
//
// The target is, in this order of preference: the link info's Unicode paths; the path the item
// id list spells (a drive item, then one file-system item per name, each name taken from the
// UTF-16 long name of its extension block, else from its primary name); the link info's ANSI
// paths. A shortcut saved where the code page lacks the folder's characters has no Unicode link
// info and `?` in its ANSI path, but the real names in its item ids. Every offset is checked
// against the data: an id list the flags announce that does not fit names nothing; a link info
// that does not fit or hold together leaves the id list's path. A link whose id list and link
// info both spell no local path names nothing.
#pragma once

#include <string>
#include <string_view>

namespace aircraft {

// The target path as CP932 ("?" where CP932 lacks a character), or empty.
std::string ReadShellLinkTarget(std::string_view bytes);

// The path an item id list spells (the items without the list's size field, ending with the
// terminal id), or empty when it holds anything but an optional root folder item, one drive item
// and file-system items. Exposed for the fuzzing harness.
std::string IdListPath(std::string_view items);

}  // namespace aircraft
