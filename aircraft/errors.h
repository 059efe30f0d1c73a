// The failures of the log folder browser. Each carries the system's CP932 message.
#pragma once

#include <string>

#include "sjis/error.h"

namespace aircraft {

// A failure whose message names a path. The path is kept apart as shown to a UTF-8 edge: a local
// path in the file system's bytes, a Windows path converted to UTF-8; the CP932 message holds it
// converted for the rules. Both show control bytes as `?`.
class EPathMessage : public EVelkError {
public:
    EPathMessage(const std::string& cp932Format, const std::string& displayPath,
                 const std::string& cp932Path);
    std::string Format;       // CP932, "%s" for the path
    std::string DisplayPath;  // UTF-8 or the file system's bytes
};

// A file that exists but cannot be opened or read ("ﾌｧｲﾙ %s は開けません"), or a folder of the
// installation that cannot be listed ("ﾌｫﾙﾀﾞ %s は開けません").
class EFileOpenError : public EPathMessage {
public:
    using EPathMessage::EPathMessage;
};

// A Windows path on a drive that the Wine prefix lacks: its dosdevices/ holds no folder (or no
// link to one) for the letter. The path is the prefix's.
class ENoDriveError : public EPathMessage {
public:
    ENoDriveError(const std::string& localPrefix, char drive);
    char Drive;  // upper-cased
};

// The cannot-open failure for a local path, and for a local folder that cannot be listed.
[[noreturn]] void ThrowCannotOpenLocal(const std::string& localPath);
[[noreturn]] void ThrowCannotOpenFolder(const std::string& localFolder);

}  // namespace aircraft
