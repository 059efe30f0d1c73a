// The failures the tally engine raises. Each carries the system's CP932 message, ready to show.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "sjis/error.h"

namespace engine {

// A message that names a file: its format and the path kept apart, so that an edge whose paths
// are not CP932 (a UTF-8 file system) can show the path its own way. Edges catch this, whichever
// failure carries it.
struct TPathInMessage {
    std::string Format;  // CP932, "%s" for the path
    std::string Path;    // as given to the reader
    // A line of its own under the message ("%s" for DetailPath), naming what kept a file from
    // being written when another user's file or link did; empty otherwise.
    std::string DetailFormat;
    std::string DetailPath;
};

// A failure about one file.
class EFileError : public EVelkError, public TPathInMessage {
public:
    EFileError(const std::string& cp932Format, const std::string& path);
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

// A date line of a log that is not a date: the conversion's message, then where the line is,
// " (FILE の N 行目)".
class ELogDateError : public EConvertError, public TPathInMessage {
public:
    ELogDateError(const std::string& cp932Message, const std::string& path, int64_t line);
    int64_t Line;  // 1-based
};

// A run ended through its cancel flag (TRunControl::Cancel): by the reader at its next block,
// inside a line too, by a wait for input within a twentieth of a second, and by the quote
// matcher inside a long search. Not an EVelkError: there is nothing to tell the user.
class ERunCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "tally run cancelled"; }
};

}  // namespace engine
