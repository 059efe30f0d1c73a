// The failures the tally engine raises. Each carries the system's CP932 message, ready to show.
#pragma once

#include "sjis/error.h"

namespace engine {

// A log file that cannot be opened (missing, no access, a folder).
class EFOpenError : public EVelkError {
  public:
    using EVelkError::EVelkError;
};

// A read that failed after the file was opened.
class EReadError : public EVelkError {
  public:
    using EVelkError::EVelkError;
};

// A text that is not a date, a time or an integer: a date line of a log or a period bound.
class EConvertError : public EVelkError {
  public:
    using EVelkError::EVelkError;
};

}  // namespace engine
