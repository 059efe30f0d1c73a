// Encoding and reading the hand-over message; the reader trusts no length before checking it.
#include "app/handover_message.h"

#include <algorithm>
#include <stdexcept>

namespace app::handover {
namespace {

// Each message starts with these four bytes, followed by a four-byte body length and then the
// body.
constexpr std::string_view kMagic = "VLK1";

// Writes n as four bytes, most significant first, so 300 becomes 00 00 01 2C. Only the low 32 bits
// are written, which is why callers keep n within kMaxBodyBytes.
void PutLength(std::string& out, size_t n) {
    out += static_cast<char>((n >> 24) & 0xFF);
    out += static_cast<char>((n >> 16) & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(n & 0xFF);
}

// Reads the first four bytes as a big-endian length; the caller must make sure four bytes are
// there.
uint32_t GetLength(std::string_view bytes) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(bytes[i]);
    return n;
}

std::string Message(const std::string& body) {
    std::string out(kMagic);
    PutLength(out, body.size());
    return out + body;
}

}  // namespace

// Each path becomes its four-byte length followed by its bytes. Paths are packed into bodies of at
// most kMaxBodyBytes, and a new message starts whenever the next path would overflow the current
// one.
std::vector<std::string> EncodeMessages(const std::vector<std::string>& paths) {
    std::vector<std::string> messages;
    std::string body;
    for (const std::string& path : paths) {
        if (path.empty() || path.find('\0') != std::string::npos)
            throw std::invalid_argument("a path to hand over is empty or holds NUL");
        if (path.size() + 4 > kMaxBodyBytes)
            throw std::length_error("a path too long to hand over");
        // The check at 528 guarantees a path fits an empty body, so a flush here never emits an
        // empty message.
        if (body.size() + 4 + path.size() > kMaxBodyBytes) {
            messages.push_back(Message(body));
            body.clear();
        }
        PutLength(body, path.size());
        body += path;
    }
    // An empty list still yields one message with an empty body, so the receiver always gets
    // something to read.
    if (!body.empty() || messages.empty()) messages.push_back(Message(body));
    return messages;
}

// Takes only the bytes this message still needs; consumed reports how many, and any rest belongs
// to the next message. Once Complete or Refused, it consumes nothing.
TMessageReader::State TMessageReader::Feed(std::string_view data, size_t& consumed) {
    consumed = 0;
    if (state_ != State::NeedMore) return state_;
    if (header_.size() < kHeaderBytes) {
        const size_t take = std::min(kHeaderBytes - header_.size(), data.size());
        header_.append(data.substr(0, take));
        consumed += take;
        data.remove_prefix(take);
        if (header_.size() < kHeaderBytes) {
            // A wrong magic is refused as soon as it shows.
            const size_t shown = std::min(header_.size(), kMagic.size());
            if (std::string_view(header_).substr(0, shown) != kMagic.substr(0, shown))
                state_ = State::Refused;
            return state_;
        }
        if (std::string_view(header_).substr(0, 4) != kMagic) return state_ = State::Refused;
        bodyLength_ = GetLength(std::string_view(header_).substr(4));
        // The announced length is refused before any memory is reserved for it.
        if (bodyLength_ > kMaxBodyBytes) return state_ = State::Refused;
    }
    const size_t take = std::min<size_t>(bodyLength_ - body_.size(), data.size());
    // Grown as usual, but never beyond the announced length.
    if (body_.size() + take > body_.capacity())
        body_.reserve(
            std::min<size_t>(bodyLength_, std::max(body_.capacity() * 2, body_.size() + take)));
    body_.append(data.substr(0, take));
    consumed += take;
    // A zero-length body finishes at once, completing with no paths.
    if (body_.size() == bodyLength_) Finish();
    return state_;
}

size_t TMessageReader::Wanted() const {
    if (state_ != State::NeedMore) return 0;
    if (header_.size() < kHeaderBytes) return kHeaderBytes - header_.size();
    return bodyLength_ - body_.size();
}

// A truncated entry, a zero length or a NUL refuses the whole body. paths_ is set only when every
// entry parses.
void TMessageReader::Finish() {
    std::string_view rest(body_);
    std::vector<std::string> paths;
    while (!rest.empty()) {
        if (rest.size() < 4) {
            state_ = State::Refused;
            return;
        }
        const uint32_t n = GetLength(rest);
        rest.remove_prefix(4);
        if (n == 0 || n > rest.size()) {
            state_ = State::Refused;
            return;
        }
        const std::string_view path = rest.substr(0, n);
        if (path.find('\0') != std::string_view::npos) {
            state_ = State::Refused;
            return;
        }
        paths.emplace_back(path);
        rest.remove_prefix(n);
    }
    paths_ = std::move(paths);
    state_ = State::Complete;
}

// Resets the reader for the next message; the result is empty unless the message was Complete.
std::vector<std::string> TMessageReader::TakePaths() {
    std::vector<std::string> paths;
    if (state_ == State::Complete) paths = std::move(paths_);
    *this = TMessageReader();
    return paths;
}

}  // namespace app::handover
