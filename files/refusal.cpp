#include "files/refusal.h"

#include <pwd.h>

#include <vector>

#include "engine/texts.h"

namespace files {
namespace {

// The login name, or the number when the user has none here.
std::string UserName(uid_t uid) {
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        entry.pw_name != nullptr && entry.pw_name[0] != '\0') {
        std::string name = entry.pw_name;
        // The name goes into a CP932 message: ASCII letters alone, anything else as '?'.
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
                c = '?';
        return name;
    }
    return std::to_string(uid);
}

}  // namespace

std::string BlockerFormat(const Blocker& blocker) {
    if (blocker.What == Blocker::Kind::None) return "";
    std::string format = blocker.What == Blocker::Kind::OthersLink ? engine::text::OthersLink()
                                                                   : engine::text::OthersFile();
    // The second "%s" is the owner's; the first stays for the path.
    const size_t owner = format.find("%s", format.find("%s") + 2);
    if (owner != std::string::npos) format.replace(owner, 2, UserName(blocker.Owner));
    return format;
}

engine::EFileError RefusedWrite(const std::string& cp932Format, const std::string& path,
                                const Blocker& blocker) {
    engine::EFileError error(cp932Format, path);
    error.DetailFormat = BlockerFormat(blocker);
    if (!error.DetailFormat.empty()) error.DetailPath = blocker.Path;
    return error;
}

}  // namespace files
