// The system's base exception: a failure that carries a message for the user.
//
// Messages are CP932 text, like every other text of the engines; the edges (terminal, window)
// convert them once when they show them.
#pragma once

#include <stdexcept>
#include <string>

class EVelkError : public std::runtime_error {
public:
    explicit EVelkError(const std::string& cp932Message) : std::runtime_error(cp932Message) {}
    // The message as CP932 bytes.
    std::string Message() const { return what(); }
};
