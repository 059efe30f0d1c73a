// The message in which a later start hands its command-line paths to the running window.
//
// Layout: the four bytes "VLK1", the body's length in four bytes (big-endian), then the body:
// each path as its length in four bytes (big-endian) followed by its bytes. An empty body
// carries no path (the running window only comes to the front). A body is at most
// kMaxBodyBytes, so the reader refuses a longer one on its length prefix alone, and it never
// holds more bytes than have arrived. A path is never empty and holds no NUL (it could name no
// file); a body whose paths do not fill it exactly is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app::handover {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kMaxBodyBytes = size_t{4} << 20;
// What the running window answers once a message's paths are in its list.
constexpr char kAck = '\x06';

// The paths as messages, in order, each within the limit: as many as needed. Throws
// std::length_error for one path that cannot fit in a message (far longer than a command line
// allows), std::invalid_argument for an empty path or one holding NUL.
std::vector<std::string> EncodeMessages(const std::vector<std::string>& paths);

class TMessageReader {
public:
    enum class State { NeedMore, Complete, Refused };

    // Takes bytes of data up to the end of one message; consumed says how many were taken, so
    // the bytes of a following message stay with the caller. Once Complete or Refused, nothing
    // more is taken until TakePaths (after Complete) starts the next message.
    State Feed(std::string_view data, size_t& consumed);
    State GetState() const { return state_; }
    // How many more bytes the reader takes before it has the message's header, or, the header
    // read, its body.
    size_t Wanted() const;
    // Whether the header is read and accepted; BodyLength() is then the announced length.
    bool HeaderRead() const { return header_.size() == kHeaderBytes && state_ != State::Refused; }
    size_t BodyLength() const { return bodyLength_; }
    // The completed message's paths; the reader then waits for the next message.
    std::vector<std::string> TakePaths();
    // Bytes held for the message under way: never more than have arrived for it.
    size_t HeldBytes() const { return header_.size() + body_.size(); }

private:
    void Finish();

    State state_ = State::NeedMore;
    std::string header_;
    uint32_t bodyLength_ = 0;
    std::string body_;
    std::vector<std::string> paths_;
};

}  // namespace app::handover
