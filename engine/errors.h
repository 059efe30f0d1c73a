// The failures the tally engine raises. Each carries the system's CP932 message, ready to show.
#pragma once

#include <string>

#include "sjis/error.h"

namespace engine {

// A failure about one file. Keeps the message's format and the path apart, so that an edge
// whose paths are not CP932 (a UTF-8 file system) can show the path as it was given.
class EFileError : public EVelkError {
public:
    EFileError(const std::string& cp932Format, const std::string& path);
    std::string Format;  // CP932, "%s" for the path
    std::string Path;    // as given to the reader
    // What kept the file from being written, when another user's file or link did: a line of its
    // own under the message ("%s" for DetailPath); empty otherwise.
    std::string DetailFormat;
    std::string DetailPath;
};

// A log file that cannot be opened (missing, no access, a folder).
class EFOpenError : public EFileError {
public:
    using EFileError::EFileError;
};

// A read that failed after the file was opened.
class EReadError : public EFileError {
public:
    using EFileError::EFileError;
};

// A log that no longer holds a post where a run found it (changed, shortened or replaced).
class ELogChanged : public EFileError {
public:
    using EFileError::EFileError;
};

// A text that is not a date, a time or an integer: a date line of a log or a period bound.
class EConvertError : public EVelkError {
public:
    using EVelkError::EVelkError;
};

}  // namespace engine
