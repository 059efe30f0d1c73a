// The hand-over message reader (what the running window reads from a later start's socket),
// fed hostile bytes in pieces, and the encoder round trip.
//
// Input: one byte gives the size of the pieces the rest is fed in (1 to 256 bytes); the rest is
// the bytes as they would arrive on the socket. The same rest, split at NUL into paths, is also
// encoded and read back.
//
// Checks: fed in pieces or whole, the reader completes the same messages with the same paths
// and refuses the same input (otherwise takes every byte); it never holds more bytes than have
// arrived for the message under way, nor more than a header and the largest body; a completed
// message is exactly the encoding of its paths; encoded paths read back the same, each message
// within the limit.
#include "app/handover_message.h"

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

using app::handover::TMessageReader;
using State = TMessageReader::State;

struct Reading {
    std::vector<std::vector<std::string>> messages;
    bool refused = false;
    size_t end = 0;  // bytes taken in all
};

Reading Read(std::string_view bytes, size_t piece) {
    Reading out;
    TMessageReader reader;
    size_t messageStart = 0;
    while (out.end < bytes.size() && !out.refused) {
        std::string_view chunk = bytes.substr(out.end, piece);
        size_t used = 0;
        const State state = reader.Feed(chunk, used);
        out.end += used;
        VELK_FUZZ_CHECK(reader.HeldBytes() <= out.end - messageStart);
        VELK_FUZZ_CHECK(reader.HeldBytes() <=
                        app::handover::kHeaderBytes + app::handover::kMaxBodyBytes);
        if (state == State::Refused) {
            out.refused = true;
        } else if (state == State::Complete) {
            std::vector<std::string> paths = reader.TakePaths();
            const std::vector<std::string> again = app::handover::EncodeMessages(paths);
            VELK_FUZZ_CHECK(again.size() == 1);
            VELK_FUZZ_CHECK(again[0] == bytes.substr(messageStart, out.end - messageStart));
            out.messages.push_back(std::move(paths));
            messageStart = out.end;
        } else {
            VELK_FUZZ_CHECK(used == chunk.size());
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = static_cast<size_t>(data[0]) + 1;
    const std::string_view bytes = velk_fuzz::Bytes(data + 1, size - 1);

    const Reading whole = Read(bytes, bytes.size() + 1);
    const Reading pieces = Read(bytes, piece);
    VELK_FUZZ_CHECK(whole.messages == pieces.messages);
    VELK_FUZZ_CHECK(whole.refused == pieces.refused);
    VELK_FUZZ_CHECK(whole.refused || (whole.end == bytes.size() && pieces.end == bytes.size()));

    std::vector<std::string> paths;
    for (const std::string_view path : velk_fuzz::SplitAll(bytes, '\0'))
        if (!path.empty()) paths.emplace_back(path);
    const std::vector<std::string> messages = app::handover::EncodeMessages(paths);
    std::string encoded;
    for (const std::string& m : messages) {
        VELK_FUZZ_CHECK(m.size() <= app::handover::kHeaderBytes + app::handover::kMaxBodyBytes);
        encoded += m;
    }
    const Reading back = Read(encoded, piece);
    VELK_FUZZ_CHECK(!back.refused && back.end == encoded.size());
    std::vector<std::string> flat;
    for (const auto& m : back.messages) flat.insert(flat.end(), m.begin(), m.end());
    VELK_FUZZ_CHECK(flat == paths);
    return 0;
}
