// Replacing a file with bytes that come in pieces: the target changes only at Commit, a writer
// given up (or a failed write) leaves the target as it was and creates nothing, and what
// WriteFileReplacing refuses is refused at Open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app_test_util.h"
#include "file_size_limit.h"
#include "files/replace_file.h"

namespace {

using app_test::ReadFile;
using app_test::TempFolder;
using app_test::WriteFile;

// Lists only the entries directly inside the folder, as a set so order does not matter; the tests
// compare it with the expected names to show that no extra file is left beside the target.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(ReplacingWriter, PiecesReplaceTheTargetOnlyAtCommit) {
    TempFolder dir;
    const std::string target = dir / "list.csv";
    WriteFile(target, "old");
    // A mode other than the default makes the check below show that the replaced file takes over
    // the target's permission bits.
    chmod(target.c_str(), 0640);
    files::TReplacingWriter writer;
    ASSERT_TRUE(writer.Open(target));
    ASSERT_TRUE(writer.Write("one,"));
    // A piece of 100000 bytes, far past any small buffer, must still stay out of the target until
    // Commit.
    ASSERT_TRUE(writer.Write(std::string(100000, 'x')));
    EXPECT_EQ(ReadFile(target), "old");
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadFile(target), "one," + std::string(100000, 'x'));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
    // file-type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // After Commit only list.csv is there, so whatever the writer wrote to on the way is gone.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"list.csv"}));
}

TEST(ReplacingWriter, GivenUpLeavesNothingBehind) {
    TempFolder dir;
    const std::string existing = dir / "old.json";
    WriteFile(existing, "old");
    {
        files::TReplacingWriter writer;
        ASSERT_TRUE(writer.Open(existing));
        ASSERT_TRUE(writer.Write("half a document"));
        // A second writer whose target does not exist yet: giving it up must not leave new.json
        // behind.
        files::TReplacingWriter fresh;
        ASSERT_TRUE(fresh.Open(dir / "new.json"));
        ASSERT_TRUE(fresh.Write("{"));
    }
    // Both writers end at the closing brace without Commit: the old file keeps its bytes and
    // new.json never appears.
    EXPECT_EQ(ReadFile(existing), "old");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"old.json"}));
}

TEST(ReplacingWriter, AFailedWriteFailsTheCommit) {
    TempFolder dir;
    const std::string target = dir / "big.txt";
    WriteFile(target, "old");
    {
        files::TReplacingWriter writer;
        ASSERT_TRUE(writer.Open(target));
        // The limit holds only while this object lives, so the checks after the closing brace run
        // without it.
        FileSizeLimit limit(4096);
        EXPECT_TRUE(writer.Write(std::string(1000, 'a')));
        // 1000 + 8000 = 9000 bytes passes the 4096 limit, so this write fails.
        EXPECT_FALSE(writer.Write(std::string(8000, 'b')));
        // A one-byte write that would fit fails too: once a write has failed, the writer stays
        // failed, and so does Commit.
        EXPECT_FALSE(writer.Write("c"));
        EXPECT_FALSE(writer.Commit());
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"big.txt"}));
}

TEST(ReplacingWriter, RefusedAtOpen) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    WriteFile(dir / "readonly.txt", "kept");
    chmod((dir / "readonly.txt").c_str(), 0444);
    // A folder, a FIFO, a read-only file and a name under a missing folder are each refused at
    // Open, and Write and Commit after a refused Open fail too.
    for (const char* name : {"folder", "fifo", "readonly.txt", "missing/x.txt"}) {
        files::TReplacingWriter writer;
        EXPECT_FALSE(writer.Open(dir / name)) << name;
        EXPECT_FALSE(writer.Write("x")) << name;
        EXPECT_FALSE(writer.Commit()) << name;
    }
    EXPECT_EQ(ReadFile(dir / "readonly.txt"), "kept");
    // Refusing missing/x.txt created no folder named missing, and the read-only file still holds
    // its bytes.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"folder", "fifo", "readonly.txt"}));
}

// As the second user, in a folder that takes no new files: a writable target is written in
// place at Commit, and a writer given up changes nothing.
TEST(ReplacingWriter, InPlaceWhereTheFolderTakesNoNewFiles) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder closed;
    // The folder stays writable by its owner alone, so the second user cannot add a file beside
    // the target and the writer has to write the target in place.
    chmod(closed.Path().c_str(), 0755);
    const std::string shared = closed / "shared.txt";
    WriteFile(shared, "old bytes");
    // The target itself can be written by anyone, the second user included.
    chmod(shared.c_str(), 0666);
    // The first run as the second user gives up after two writes; the lambda returns true only if
    // Open and both writes succeed.
    EXPECT_TRUE(app_test::AsNobody([&] {
        files::TReplacingWriter writer;
        return writer.Open(shared) && writer.Write("given ") && writer.Write("up");
    }));
    // Written in place or not, a writer given up leaves the old bytes.
    EXPECT_EQ(ReadFile(shared), "old bytes");
    EXPECT_TRUE(app_test::AsNobody([&] {
        files::TReplacingWriter writer;
        return writer.Open(shared) && writer.Write("new ") && writer.Write("bytes") &&
               writer.Commit();
    }));
    EXPECT_EQ(ReadFile(shared), "new bytes");
    // Writing in place left no other file in the folder.
    EXPECT_EQ(Names(closed.Path()), (std::set<std::string>{"shared.txt"}));
}

}  // namespace
