// Replacing a file: what is kept (permissions, the old bytes on any failure), what is refused
// (links of other users, anything but a regular file, read-only files), the in-place write in a
// folder that takes no new files, and the leftovers of killed writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "app_test_util.h"
#include "files/replace_file.h"
#include "file_size_limit.h"

namespace {

using app_test::ReadFile;
using app_test::TempFolder;
using app_test::WriteFile;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

ino_t InodeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t TypeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}


TEST(WriteFileReplacing, KeepsPermissionsAndWritesThroughTheUsersOwnLinks) {
    TempFolder dir;
    const std::string target = dir / "real.ini";
    WriteFile(target, "old");
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(files::WriteFileReplacing(target, "new"));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(target), "new");

    // Through a relative link: the link stays a link, its file gets the bytes.
    std::filesystem::create_directory(dir / "sub");
    const std::string link = dir / "sub/link.ini";
    ASSERT_EQ(symlink("../real.ini", link.c_str()), 0);
    ASSERT_TRUE(files::WriteFileReplacing(link, "via link"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "via link");

    // A new file: 0666 less the umask.
    const mode_t mask = umask(022);
    ASSERT_TRUE(files::WriteFileReplacing(dir / "new.ini", ""));
    umask(mask);
    ASSERT_EQ(stat((dir / "new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(dir / "new.ini"), "");
}

TEST(WriteFileReplacing, AFullDiskLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string path = dir / "report.txt";
    WriteFile(path, "old report");
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(files::WriteFileReplacing(path, std::string(4096, 'r')));
    }
    EXPECT_EQ(ReadFile(path), "old report");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"report.txt"})) << "no new file left";
}

// Each target is refused, stays the node it was, and no new file is left beside it.
TEST(WriteFileReplacing, RefusesAnythingButARegularFile) {
    TempFolder dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    std::filesystem::create_directories(dir / "folder/inside");
    std::filesystem::create_directory(dir / "empty");
    // A null device of our own: should the check fail, the node replaced is this one.
    const bool device = mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_EQ(symlink((dir / "fifo").c_str(), (dir / "to-fifo").c_str()), 0);
    ASSERT_EQ(symlink((dir / "null").c_str(), (dir / "to-null").c_str()), 0);

    struct Case {
        const char* name;
        mode_t type;  // of what the name (or the link's end) must still be
        const char* end;
    } cases[] = {
        {"fifo", S_IFIFO, "fifo"},   {"to-fifo", S_IFIFO, "fifo"}, {"folder", S_IFDIR, "folder"},
        {"empty", S_IFDIR, "empty"}, {"null", S_IFCHR, "null"},    {"to-null", S_IFCHR, "null"},
    };
    const std::set<std::string> before = Names(dir.Path());
    for (const Case& c : cases) {
        if (c.type == S_IFCHR && !device) continue;  // mknod needs root
        EXPECT_FALSE(files::MayReplace(dir / c.name)) << c.name;
        EXPECT_FALSE(files::WriteFileReplacing(dir / c.name, "x")) << c.name;
        EXPECT_EQ(TypeOf(dir / c.end), c.type) << c.name;
    }
    EXPECT_EQ(Names(dir.Path()), before);
    if (!device) GTEST_SKIP() << "mknod needs root: the device cases were not run";
}

TEST(WriteFileReplacing, RefusesAFileMadeReadOnly) {
    TempFolder dir;
    const std::string path = dir / "Velk.INI";
    WriteFile(path, "kept");
    chmod(path.c_str(), 0444);
    const ino_t inode = InodeOf(path);
    EXPECT_FALSE(files::MayReplace(path));
    EXPECT_FALSE(files::WriteFileReplacing(path, "new"));
    EXPECT_EQ(ReadFile(path), "kept");
    EXPECT_EQ(InodeOf(path), inode);
}

TEST(WriteFileReplacing, FailsOnATargetThatCannotBeReplaced) {
    TempFolder dir;
    EXPECT_FALSE(files::WriteFileReplacing(dir / "missing/f", "x")) << "no such folder";
    EXPECT_TRUE(Names(dir.Path()).empty()) << "no new file left behind";
}

// Another user plants links in a folder both may write; nothing of ours is written through them.
TEST(WriteFileReplacing, NeverThroughALinkAnotherUserOwns) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder home, shared;
    chmod(shared.Path().c_str(), 01777);  // like /tmp
    const std::string victim = home / "notes.txt";
    WriteFile(victim, "line one\nline two\n");
    const std::string planted = shared / "Velk.INI";
    const std::string chained = shared / "chain.ini";
    ASSERT_TRUE(app_test::AsNobody([&] { return symlink(victim.c_str(), planted.c_str()) == 0; }));
    // Our own link leading to theirs is no better.
    ASSERT_EQ(symlink(planted.c_str(), chained.c_str()), 0);

    for (const std::string& path : {planted, chained}) {
        EXPECT_FALSE(files::MayReplace(path)) << path;
        EXPECT_FALSE(files::WriteFileReplacing(path, "[POS]\r\n")) << path;
    }
    EXPECT_EQ(ReadFile(victim), "line one\nline two\n");
    EXPECT_EQ(Names(home.Path()), (std::set<std::string>{"notes.txt"}));
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

// As the second user: a file it may not write is refused even where it could replace the name,
// and a file it may write is written in place where the folder takes no new file.
TEST(WriteFileReplacing, ReadOnlyForTheUserRefusedWritableInReadOnlyFolderWrittenInPlace) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder open, closed;
    chmod(open.Path().c_str(), 0777);    // anyone may replace names here
    chmod(closed.Path().c_str(), 0755);  // nobody may not add a name here
    const std::string notTheirs = open / "root.txt";
    WriteFile(notTheirs, "root's");
    chmod(notTheirs.c_str(), 0644);
    const std::string shared = closed / "shared.txt";
    WriteFile(shared, "old bytes, longer than the new");
    chmod(shared.c_str(), 0666);
    const ino_t inode = InodeOf(shared);

    EXPECT_TRUE(app_test::AsNobody([&] {
        return !files::MayReplace(notTheirs) && !files::WriteFileReplacing(notTheirs, "mine");
    }));
    EXPECT_EQ(ReadFile(notTheirs), "root's");

    EXPECT_TRUE(app_test::AsNobody(
        [&] { return files::MayReplace(shared) && files::WriteFileReplacing(shared, "shorter"); }));
    EXPECT_EQ(ReadFile(shared), "shorter");
    EXPECT_EQ(InodeOf(shared), inode) << "written in place";

    // Growing in place under a size limit: refused before any old byte changes.
    EXPECT_TRUE(app_test::AsNobody([&] {
        FileSizeLimit limit(1024);
        return !files::WriteFileReplacing(shared, std::string(4096, 'g'));
    }));
    EXPECT_EQ(ReadFile(shared), "shorter");
    EXPECT_TRUE(app_test::AsNobody(
        [&] { return files::WriteFileReplacing(shared, std::string(3000, 'g')); }));
    EXPECT_EQ(ReadFile(shared), std::string(3000, 'g'));
    EXPECT_EQ(Names(closed.Path()), (std::set<std::string>{"shared.txt"}));
}

// A write killed before its rename leaves ".<name>.<pid>.<n>.<hex>.tmp"; the next write of the
// same target removes those whose process is gone, and nothing else.
TEST(WriteFileReplacing, RemovesLeftoversOfKilledWritesAndNothingElse) {
    TempFolder dir;
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);

    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {".Velk.INI." + dead + ".1.65f1a2b3.tmp", true},
        {".Velk.INI." + dead + ".27.0.tmp", true},
        {".Velk.INI.1.1.65f1a2b3.tmp", false},                          // pid 1 lives
        {".Velk.INI." + std::to_string(getpid()) + ".9.1.tmp", false},  // this process
        {".Velk.INI." + dead + ".1.tmp", false},                        // not our naming
        {".Velk.INI." + dead + ".x.1.tmp", false},
        {".Velk.INI." + dead + ".1.zz.tmp", false},
        {".Velk.INI." + dead + ".1.1.tmp.bak", false},
        {".Other.INI." + dead + ".1.1.tmp", false},  // another target's
        {"Velk.INI." + dead + ".1.1.tmp", false},
    };
    for (const Case& c : cases) WriteFile(dir / c.name, "partial");
    // A link of that naming is never followed or removed.
    const std::string linkName = ".Velk.INI." + dead + ".5.5.tmp";
    ASSERT_EQ(symlink("/etc/hostname", (dir / linkName).c_str()), 0);

    ASSERT_TRUE(files::WriteFileReplacing(dir / "Velk.INI", "[POS]\r\n"));
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / linkName));

    // Another user's leftover stays, whatever its name says.
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string theirs = dir / (".Velk.INI." + dead + ".2.2.tmp");
    WriteFile(theirs, "theirs");
    ASSERT_EQ(chown(theirs.c_str(), app_test::NobodyUid(), static_cast<gid_t>(-1)), 0);
    ASSERT_TRUE(files::WriteFileReplacing(dir / "Velk.INI", "[POS]\r\n"));
    EXPECT_TRUE(std::filesystem::exists(theirs));
}

}  // namespace
