// The hand-over message: paths round trip in any cut of the bytes, long lists split at the limit,
// and the reader refuses what is malformed or too long before keeping it.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "app/handover_message.h"

namespace {

using app::handover::EncodeMessages;
using app::handover::kMaxBodyBytes;
using app::handover::TMessageReader;
using State = TMessageReader::State;
using Paths = std::vector<std::string>;

std::string Be32(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

// Reads every message of bytes, fed in pieces of `step` bytes; the paths of all of them, or
// nothing when one is refused or the last is cut short.
std::optional<Paths> ReadAll(const std::string& bytes, size_t step) {
    TMessageReader reader;
    Paths all;
    for (size_t at = 0; at < bytes.size();) {
        std::string_view piece = std::string_view(bytes).substr(at, step);
        at += piece.size();
        while (!piece.empty()) {
            size_t used = 0;
            const State state = reader.Feed(piece, used);
            piece.remove_prefix(used);
            if (state == State::Refused) return std::nullopt;
            if (state == State::Complete)
                for (std::string& p : reader.TakePaths()) all.push_back(std::move(p));
        }
    }
    if (reader.HeldBytes() != 0) return std::nullopt;
    return all;
}

std::string Joined(const Paths& paths) {
    std::string bytes;
    for (const std::string& m : EncodeMessages(paths)) bytes += m;
    return bytes;
}

TEST(HandOverMessage, PathsComeBackWhateverTheCut) {
    const Paths cases[] = {
        {},
        {"/a.log"},
        {"/tmp/a.log", std::string("/tmp/\xff\xfe.log"), std::string("/\x83\x5c/\r\n.log")},
        Paths(1000, "/logs/MES_01.LOG"),
    };
    for (const Paths& paths : cases) {
        const std::string bytes = Joined(paths);
        for (size_t step : {size_t{1}, size_t{3}, size_t{8}, size_t{4096}, bytes.size()})
            EXPECT_EQ(ReadAll(bytes, step), paths) << paths.size() << " paths by " << step;
    }
    // An empty list is one message with an empty body: the window only comes to the front.
    EXPECT_EQ(Joined({}), "VLK1" + Be32(0));
}

TEST(HandOverMessage, LongListsSplitIntoMessagesWithinTheLimit) {
    const std::string path(100000, 'p');
    const Paths paths(100, "/" + path);  // 10 MB in all
    const std::vector<std::string> messages = EncodeMessages(paths);
    ASSERT_GT(messages.size(), 2u);
    for (const std::string& m : messages) EXPECT_LE(m.size(), kMaxBodyBytes + 8);
    std::string bytes;
    for (const std::string& m : messages) bytes += m;
    EXPECT_EQ(ReadAll(bytes, 65536), paths);

    EXPECT_THROW(EncodeMessages({std::string(kMaxBodyBytes, 'x')}), std::length_error);
    EXPECT_THROW(EncodeMessages({""}), std::invalid_argument);
    EXPECT_THROW(EncodeMessages({std::string("/a\0b", 4)}), std::invalid_argument);
}

TEST(HandOverMessage, RefusesMalformedOrOversizedMessages) {
    const std::string path = Be32(3) + "/a1";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", "VLK2" + Be32(0)},
        {"an old QDataStream list", Be32(1) + Be32(6) + "/a.log"},
        {"body over the limit", "VLK1" + Be32(static_cast<uint32_t>(kMaxBodyBytes + 1))},
        {"body of 4 GiB", "VLK1" + Be32(0xFFFFFFFF)},
        {"empty path", "VLK1" + Be32(4) + Be32(0)},
        {"path past the body", "VLK1" + Be32(7) + Be32(4) + "/a1"},
        {"bytes after the last path", "VLK1" + Be32(8) + path + "x"},
        {"a cut length", "VLK1" + Be32(9) + path + "xx"},
        {"NUL in a path", "VLK1" + Be32(7) + Be32(3) + std::string("/\0a", 3)},
    };
    for (const Case& c : cases) {
        TMessageReader reader;
        size_t used = 0;
        EXPECT_EQ(reader.Feed(c.bytes, used), State::Refused) << c.what;
        EXPECT_TRUE(reader.TakePaths().empty()) << c.what;
    }

    // The length prefix is judged before a byte of the body is kept: a hostile sender announcing
    // 4 GiB costs the reader its eight header bytes.
    TMessageReader reader;
    std::string huge = "VLK1" + Be32(0xFFFFFFF0) + std::string(1 << 20, 'x');
    size_t used = 0;
    EXPECT_EQ(reader.Feed(huge, used), State::Refused);
    EXPECT_EQ(used, 8u);
    EXPECT_LE(reader.HeldBytes(), 8u);

    // A wrong magic is refused as soon as it shows, before any length.
    TMessageReader early;
    EXPECT_EQ(early.Feed("VX", used), State::Refused);
}

TEST(HandOverMessage, TheReaderHoldsNoMoreThanHasArrived) {
    const std::string bytes = Joined({"/" + std::string(3000000, 'q')});
    TMessageReader reader;
    size_t fed = 0;
    for (size_t at = 0; at < bytes.size(); at += 4096) {
        const std::string_view piece = std::string_view(bytes).substr(at, 4096);
        size_t used = 0;
        const State state = reader.Feed(piece, used);
        fed += used;
        if (state == State::Complete) break;
        ASSERT_EQ(reader.HeldBytes(), fed);
    }
    EXPECT_EQ(reader.GetState(), State::Complete);
    // Two messages back to back: the first stops at its end, the second waits its turn.
    const std::string two = Joined({"/a"}) + Joined({"/b"});
    TMessageReader pair;
    size_t used = 0;
    EXPECT_EQ(pair.Feed(two, used), State::Complete);
    EXPECT_EQ(used, two.size() / 2);
    EXPECT_EQ(pair.TakePaths(), Paths{"/a"});
    EXPECT_EQ(pair.Feed(std::string_view(two).substr(used), used), State::Complete);
    EXPECT_EQ(pair.TakePaths(), Paths{"/b"});
}

}  // namespace
