// Reading a small file: what each kind of thing under the name gives, at once, and the cap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app_test_util.h"
#include "files/small_file.h"

namespace {

using app_test::TempFolder;
using app_test::WriteFile;
using files::ReadOutcome;

TEST(ReadSmallFile, EachKindOfEntryAtOnce) {
    TempFolder dir;
    WriteFile(dir / "ini", "[POS]\r\n");
    WriteFile(dir / "cap", std::string(64, 'c'));
    // One byte over the cap of 64 is TooLarge, while cap, at exactly 64 bytes, is still read.
    WriteFile(dir / "over", std::string(65, 'o'));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    std::filesystem::create_directory(dir / "folder");
    // A link to a character device that never ends must be NotRegular and must not be read.
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);
    ASSERT_EQ(symlink("ini", (dir / "link").c_str()), 0);
    // A link to nothing counts as Missing, the same as a name that is not there at all.
    ASSERT_EQ(symlink("nothing", (dir / "dangling").c_str()), 0);

    struct Case {
        const char* name;
        ReadOutcome outcome;
        std::string bytes;
    } cases[] = {
        {"ini", ReadOutcome::Read, "[POS]\r\n"},
        {"link", ReadOutcome::Read, "[POS]\r\n"},
        {"cap", ReadOutcome::Read, std::string(64, 'c')},
        {"over", ReadOutcome::TooLarge, ""},
        {"fifo", ReadOutcome::NotRegular, ""},
        {"folder", ReadOutcome::NotRegular, ""},
        {"zero", ReadOutcome::NotRegular, ""},
        {"missing", ReadOutcome::Missing, ""},
        {"dangling", ReadOutcome::Missing, ""},
        {"ini/below", ReadOutcome::Missing, ""},
    };
    for (const Case& c : cases) {
        // In a child with a time limit: a FIFO that hangs the read fails here, not the suite.
        EXPECT_TRUE(app_test::InChild(
            [&] {
                // Starting from "stale" shows that every outcome other than Read leaves the bytes
                // empty, not as they were; ini/below, a path through a regular file, counts as
                // Missing.
                std::string bytes = "stale";
                return files::ReadSmallFile(dir / c.name, 64, bytes) == c.outcome &&
                       bytes == c.bytes;
            },
            std::chrono::seconds(5)))
            << c.name;
    }
}

TEST(ReadSmallFile, NotThroughALinkAnotherUserOwnsNorWhatTheUserMayNotRead) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder dir;
    // World-writable with the sticky bit, so the second user can create a link in a folder owned
    // by the first.
    chmod(dir.Path().c_str(), 01777);
    WriteFile(dir / "mine.ini", "[ENV]\r\n");
    ASSERT_TRUE(app_test::AsNobody(
        [&] { return symlink((dir / "mine.ini").c_str(), (dir / "Velk.INI").c_str()) == 0; }));
    std::string bytes;
    EXPECT_EQ(files::ReadSmallFile(dir / "Velk.INI", 1 << 20, bytes), ReadOutcome::Untrusted);
    // A refused read leaves nothing in the bytes.
    EXPECT_EQ(bytes, "");

    // With 0600 the second user may not read the file, so the read reports Unreadable.
    chmod((dir / "mine.ini").c_str(), 0600);
    EXPECT_TRUE(app_test::AsNobody([&] {
        std::string theirs;
        return files::ReadSmallFile(dir / "mine.ini", 1 << 20, theirs) == ReadOutcome::Unreadable;
    }));
}

}  // namespace
