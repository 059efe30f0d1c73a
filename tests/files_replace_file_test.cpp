// Replacing a file: what is kept (permissions, the old bytes on any failure), what is refused
// (links of other users, anything but a regular file, read-only files), the in-place write in a
// folder that takes no new files, and the leftovers of killed writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <ctime>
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

// A write killed before its rename leaves ".<name>.<pid>.<random>.tmp" (older writes left
// ".<name>.<pid>.<n>.<hex>.tmp"); the next write of the same target removes those whose process
// is gone, and nothing else.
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
        {".Velk.INI." + dead + ".0123456789abcdef.tmp", true},
        {".Velk.INI." + dead + ".1.tmp", true},
        {".Velk.INI." + dead + ".1.65f1a2b3.tmp", true},
        {".Velk.INI." + dead + ".27.0.tmp", true},
        {".Velk.INI.1.1.65f1a2b3.tmp", false},                          // pid 1 lives
        {".Velk.INI." + std::to_string(getpid()) + ".9.1.tmp", false},  // this process
        {".Velk.INI." + dead + ".tmp", false},                          // not our naming
        {".Velk.INI." + dead + ".x.1.tmp", false},
        {".Velk.INI." + dead + ".1.zz.tmp", false},
        {".Velk.INI." + dead + ".1.2.3.tmp", false},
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

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

uid_t OwnerOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// Another user (nobody) prepares each trap; we (root) then write. What must hold afterwards: the
// write's answer, what refused it, and that nothing of theirs became ours.
TEST(WriteFileReplacing, WhatAnotherUserPlantsNeverLeadsTheWrite) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const uid_t nobody = app_test::NobodyUid();
    TempFolder home, shared;
    chmod(shared.Path().c_str(), 01777);  // like /tmp, or a shared folder holding the program
    const std::string victim = home / "private.txt";
    WriteFile(victim, "private");
    chmod(victim.c_str(), 0600);

    // A program planted as Velk.INI, set-user-ID: replacing it would make it a root program.
    const std::string plantedIni = shared / "Velk.INI";
    ASSERT_TRUE(app_test::AsNobody([&] {
        WriteFile(plantedIni, "#!/bin/sh\n");
        return chmod(plantedIni.c_str(), 04777) == 0;
    }));
    // A folder part: their link in the shared folder to our private folder.
    const std::string out = shared / "out";
    ASSERT_TRUE(app_test::AsNobody([&] { return symlink(home.Path().c_str(), out.c_str()) == 0; }));
    // The same link one folder down, in a folder of theirs: owning the folder makes it no more
    // ours.
    const std::string theirs = shared / "theirs";
    const std::string deeper = theirs + "/out";
    ASSERT_TRUE(app_test::AsNobody([&] {
        return mkdir(theirs.c_str(), 0755) == 0 &&
               symlink(home.Path().c_str(), deeper.c_str()) == 0;
    }));
    // Their link in a folder only we may write is as good as ours (only root could put it there).
    TempFolder mine;
    std::filesystem::create_directory(mine / "reports");
    ASSERT_EQ(symlink((mine / "reports").c_str(), (mine / "alias").c_str()), 0);
    ASSERT_EQ(lchown((mine / "alias").c_str(), nobody, static_cast<gid_t>(-1)), 0);
    // Our own set-user-ID file, replaced: the new one never keeps those bits.
    const std::string ownSetuid = mine / "tool.ini";
    WriteFile(ownSetuid, "old");
    chmod(ownSetuid.c_str(), 06755);

    struct Case {
        const char* what;
        std::string path;
        bool written;
        files::Blocker::Kind blocker;
        std::string blockerPath;
    } cases[] = {
        {"their Velk.INI in a shared folder", plantedIni, false, files::Blocker::Kind::OthersFile,
         plantedIni},
        {"through their link as a folder part", out + "/private.txt", false,
         files::Blocker::Kind::OthersLink, out},
        {"a new file through their folder link", out + "/new.txt", false,
         files::Blocker::Kind::OthersLink, out},
        {"through their link in their own folder", deeper + "/private.txt", false,
         files::Blocker::Kind::OthersLink, deeper},
        {"through their link where only we write", mine / "alias/r.txt", true,
         files::Blocker::Kind::None, ""},
        {"our own set-user-ID file", ownSetuid, true, files::Blocker::Kind::None, ""},
    };
    for (const Case& c : cases) {
        files::Blocker mayBlocker, blocker;
        EXPECT_EQ(files::MayReplace(c.path, &mayBlocker), c.written) << c.what;
        EXPECT_EQ(files::WriteFileReplacing(c.path, "new", &blocker), c.written) << c.what;
        EXPECT_EQ(blocker.What, c.blocker) << c.what;
        EXPECT_EQ(mayBlocker.What, c.blocker) << c.what;
        if (!c.blockerPath.empty()) {
            EXPECT_EQ(blocker.Path, c.blockerPath) << c.what;
            EXPECT_EQ(blocker.Owner, nobody) << c.what;
        }
    }
    EXPECT_EQ(ReadFile(victim), "private");
    EXPECT_EQ(Names(home.Path()), (std::set<std::string>{"private.txt"}));
    EXPECT_EQ(OwnerOf(plantedIni), nobody);
    EXPECT_EQ(ModeOf(plantedIni), 04777u);
    EXPECT_EQ(ReadFile(mine / "reports/r.txt"), "new");
    EXPECT_EQ(ReadFile(ownSetuid), "new");
    EXPECT_EQ(ModeOf(ownSetuid), 0755u) << "set-user-ID and set-group-ID stay behind";
    EXPECT_EQ(Names(shared.Path()), (std::set<std::string>{"Velk.INI", "out", "theirs"}));
}

// The names a counter and the clock would give are all taken by another user beforehand; a
// name they cannot guess is found at once.
TEST(WriteFileReplacing, NamesPlantedAheadDoNotStopTheSave) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder shared;
    chmod(shared.Path().c_str(), 01777);
    const std::string target = shared / "report.txt";
    const long pid = static_cast<long>(getpid());
    ASSERT_TRUE(app_test::AsNobody([&] {
        const unsigned long now = static_cast<unsigned long>(std::time(nullptr));
        for (unsigned n = 1; n <= 600; ++n) {
            for (unsigned long t = now; t <= now + 2; ++t) {
                char name[96];
                std::snprintf(name, sizeof name, ".report.txt.%ld.%u.%lx.tmp", pid, n, t);
                WriteFile(shared / name, "");
            }
        }
        return true;
    }));
    files::Blocker blocker;
    EXPECT_TRUE(files::WriteFileReplacing(target, "saved", &blocker));
    EXPECT_EQ(ReadFile(target), "saved");
    EXPECT_EQ(blocker.What, files::Blocker::Kind::None);
}

// Another user watches the folder and opens each new file the moment it appears: a file made
// readable before its bytes were in would give them the content of a private file.
TEST(WriteFileReplacing, TheNewFileIsPrivateFromItsFirstMoment) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder dir;
    chmod(dir.Path().c_str(), 0755);
    const std::string target = dir / "secret.txt";
    WriteFile(target, "old");
    chmod(target.c_str(), 0600);
    const std::string payload(32 << 20, 's');  // long enough to write that the watcher is there

    int ready[2], verdict[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(verdict), 0);
    const pid_t watcher = fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
        // 'r': a new file was opened and read; 'd': every one was refused; '?': none was seen.
        char answer = '?';
        const passwd* pw = getpwnam("nobody");
        if (setgroups(0, nullptr) == 0 && setgid(pw->pw_gid) == 0 && setuid(pw->pw_uid) == 0) {
            const int in = inotify_init1(IN_CLOEXEC);
            if (in >= 0 && inotify_add_watch(in, dir.Path().c_str(), IN_CREATE) >= 0 &&
                write(ready[1], "1", 1) == 1) {
                alignas(inotify_event) char buf[4096];
                pollfd p{in, POLLIN, 0};
                while (answer != 'r' && poll(&p, 1, 5000) > 0) {
                    const ssize_t n = read(in, buf, sizeof buf);
                    for (ssize_t at = 0; at < n;) {
                        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                        const int fd = open((dir / e->name).c_str(), O_RDONLY);
                        if (fd >= 0) {
                            answer = 'r';
                            close(fd);
                        } else if (errno == EACCES && answer == '?') {
                            answer = 'd';
                        }
                        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    }
                    if (answer == 'd') break;
                }
            }
        }
        [[maybe_unused]] const ssize_t n = write(verdict[1], &answer, 1);
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_TRUE(files::WriteFileReplacing(target, payload));
    char answer = '?';
    EXPECT_EQ(read(verdict[0], &answer, 1), 1);
    waitpid(watcher, nullptr, 0);
    for (const int fd : {ready[0], ready[1], verdict[0], verdict[1]}) close(fd);
    EXPECT_EQ(answer, 'd') << "'r': the other user opened the new file; '?': it saw none";
    EXPECT_EQ(ModeOf(target), 0600u);
}

}  // namespace
