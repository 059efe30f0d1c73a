// The failure raised for a write that was refused, saying, when another user's file or link
// refused it, whose it is: the user then knows the save is blocked on purpose, and by what.
#pragma once

#include <string>

#include "engine/errors.h"
#include "files/trusted_links.h"

namespace files {

// cp932Format with path ("ﾌｧｲﾙ %s を作成できません"), and the blocker's line when there is one.
engine::EFileError RefusedWrite(const std::string& cp932Format, const std::string& path,
                                const Blocker& blocker);

// The blocker's line alone, "%s" standing for blocker.Path: empty when nothing of another user
// refused the write.
std::string BlockerFormat(const Blocker& blocker);

}  // namespace files
