// A reader of shell link (.lnk) files, from the format's public description: a 76-byte header
// with its class id, an optional item id list (skipped), then the link info, whose local base
// path and common path suffix together name the target. The Unicode forms are preferred when
// the link info has them. Every offset is checked against the data; a link without link info,
// or with a network target only, names nothing.
#pragma once

#include <string>
#include <string_view>

namespace aircraft {

// The target path as CP932 ("?" where CP932 lacks a character), or empty.
std::string ReadShellLinkTarget(std::string_view bytes);

}  // namespace aircraft
