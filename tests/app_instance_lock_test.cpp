// The single-instance rule without the window: which folder is trusted, the lock, and how a
// later start's hand-over ends when the first does not take its paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "app/handover_message.h"
#include "app/instance_lock.h"
#include "app_test_util.h"

namespace {

using app::TInstanceLock;
using app_test::TempFolder;
using Role = TInstanceLock::Role;
using HandResult = TInstanceLock::HandResult;

TEST(InstanceFolder, TheRuntimeFolderElseAPrivateOneUnderTmp) {
    EXPECT_EQ(app::InstanceFolderFor("/run/user/1000", 1000), "/run/user/1000/velk");
    EXPECT_EQ(app::InstanceFolderFor(nullptr, 1000), "/tmp/velk-1000");
    EXPECT_EQ(app::InstanceFolderFor("", 0), "/tmp/velk-0");
    EXPECT_EQ(app::InstanceFolderFor("relative/run", 7), "/tmp/velk-7");
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Only the user's own folder, mode 0700, no link: anything else, and the start runs on its own.
TEST(InstanceFolder, TrustedOnlyWhenTheUsersOwnMode0700AndNoLink) {
    TempFolder shared;
    chmod(shared.Path().c_str(), 01777);  // XDG_RUNTIME_DIR pointing at a shared folder
    std::filesystem::create_directory(shared / "own");
    chmod((shared / "own").c_str(), 0700);
    std::filesystem::create_directory(shared / "open");
    chmod((shared / "open").c_str(), 0755);
    ASSERT_EQ(symlink((shared / "own").c_str(), (shared / "link").c_str()), 0);
    app_test::WriteFile(shared / "file", "");
    const std::string why = app_test::SecondUserUnavailable();
    if (why.empty()) {
        ASSERT_TRUE(app_test::AsNobody([&] {
            return mkdir((shared / "squatted").c_str(), 0700) == 0 &&
                   mkdir((shared / "squatted-open").c_str(), 0777) == 0 &&
                   chmod((shared / "squatted-open").c_str(), 0777) == 0;
        }));
    }
    struct Case {
        const char* name;
        bool trusted;
    } cases[] = {
        {"new", true},   {"own", true},       {"open", false},          {"link", false},
        {"file", false}, {"squatted", false}, {"squatted-open", false},
    };
    for (const Case& c : cases) {
        if (std::string(c.name).rfind("squatted", 0) == 0 && !why.empty()) continue;
        const int fd = app::OpenPrivateFolder(shared / c.name);
        EXPECT_EQ(fd >= 0, c.trusted) << c.name;
        if (fd >= 0) close(fd);
        TInstanceLock lock(shared / c.name, "Dyggr9147");
        EXPECT_EQ(lock.GetRole() == Role::Unguarded, !c.trusted) << c.name;
    }
    EXPECT_EQ(ModeOf(shared / "new") & 07777, 0700u);
    EXPECT_EQ(ModeOf(shared / "open") & 07777, 0755u) << "another's mode is not changed";

    // A umask that takes the owner's bits does not spoil a folder made just now.
    const mode_t mask = umask(0277);
    const int fd = app::OpenPrivateFolder(shared / "masked");
    umask(mask);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    EXPECT_EQ(ModeOf(shared / "masked") & 07777, 0700u);
    if (!why.empty()) GTEST_SKIP() << why << ": the squatted folders were not tried";
}

TEST(InstanceFolder, TheFallbackUnderTheCacheFolderNamedForTheHost) {
    EXPECT_EQ(app::FallbackInstanceFolderFor("/c", "/home/u", "pc1"), "/c/velk/instance-pc1");
    EXPECT_EQ(app::FallbackInstanceFolderFor(nullptr, "/home/u", "pc1"),
              "/home/u/.cache/velk/instance-pc1");
    EXPECT_EQ(app::FallbackInstanceFolderFor("rel", "/home/u", "a/b c"),
              "/home/u/.cache/velk/instance-a_b_c");
    EXPECT_EQ(app::FallbackInstanceFolderFor("", "/h", ""), "/h/.cache/velk/instance-localhost");
    EXPECT_EQ(app::FallbackInstanceFolderFor(nullptr, "relative", "pc1"), "");
}

using Kind = app::FolderTrouble::Kind;

// A folder as the fallback, in every kind of surroundings: trusted only when no one but the
// user and root could change what a name on the way leads to. Another user's parts are made by
// that user (nobody) in a shared sticky folder, as they would be.
TEST(InstanceFolder, TheWayToAFolderIsCheckedNameByName) {
    const std::string noSecond = app_test::SecondUserUnavailable();
    if (!noSecond.empty()) GTEST_SKIP() << noSecond;
    TempFolder top;
    const std::string shared = top / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(top.Path().c_str(), 0755), 0);
    ASSERT_TRUE(app_test::AsNobody([&] {
        return mkdir((shared + "/theirs").c_str(), 0755) == 0 &&
               mkdir((shared + "/theirs-open").c_str(), 0777) == 0 &&
               chmod((shared + "/theirs-open").c_str(), 0777) == 0 &&
               symlink(top.Path().c_str(), (shared + "/their-link").c_str()) == 0;
    }));
    const auto folder = [&](const std::string& name, mode_t mode) {
        const std::string path = top / name;
        EXPECT_EQ(mkdir(path.c_str(), mode), 0) << name;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << name;
        return path;
    };
    folder("open", 0777);
    folder("group-users", 0775);
    ASSERT_EQ(chown((top / "group-users").c_str(), 0, 100), 0);  // a group others are in
    folder("group-own", 0775);
    ASSERT_EQ(chown((top / "group-own").c_str(), 0, 0), 0);  // root's own private group
    folder("plain", 0755);
    folder("plain/mine", 0700);
    folder("plain/wide", 0755);
    ASSERT_EQ(symlink("plain", (top / "my-link").c_str()), 0);
    ASSERT_EQ(symlink((top / "plain/mine").c_str(), (top / "plain/link-to-mine").c_str()), 0);
    ASSERT_EQ(mkdir((shared + "/ours").c_str(), 0755), 0);
    app_test::WriteFile(top / "plain/file", "");

    struct Case {
        std::string path;
        Kind kind;          // None: trusted
        std::string where;  // what the refusal names
    } cases[] = {
        {top / "plain/mine", Kind::None, ""},
        {top / "plain/new/deeper/velk", Kind::None, ""},  // made 0700 on the way
        {top / "my-link/mine", Kind::None, ""},           // the user's link is followed
        {top / "plain/wide/../mine", Kind::None, ""},
        {shared + "/ours/velk", Kind::None, ""},  // the user's own folder in a sticky one
        {top / "group-own/velk", Kind::None, ""},
        {top / "open/velk", Kind::OpenToOthers, top / "open"},
        {top / "group-users/velk", Kind::OpenToOthers, top / "group-users"},
        {shared + "/theirs/velk", Kind::OtherOwner, shared + "/theirs"},
        {shared + "/theirs-open/velk", Kind::OtherOwner, shared + "/theirs-open"},
        {shared + "/their-link/plain/mine", Kind::OtherOwner, shared + "/their-link"},
        {shared + "/new-in-shared", Kind::None, ""},
        {top / "plain/wide", Kind::NotPrivate, top / "plain/wide"},
        {top / "plain/link-to-mine", Kind::Link, top / "plain/link-to-mine"},
        {top / "plain/file", Kind::NotAFolder, top / "plain/file"},
        {top / "plain/file/velk", Kind::NotAFolder, top / "plain/file"},
    };
    for (const Case& c : cases) {
        app::FolderTrouble why;
        const int fd = app::OpenPrivateFolder(c.path, &why);
        EXPECT_EQ(fd >= 0, c.kind == Kind::None) << c.path;
        EXPECT_EQ(why.kind, c.kind) << c.path;
        EXPECT_EQ(why.where, c.where) << c.path;
        if (fd >= 0) close(fd);
    }
    for (const char* made : {"plain/new", "plain/new/deeper", "plain/new/deeper/velk"})
        EXPECT_EQ(ModeOf(top / made) & 07777, 0700u) << made;
    EXPECT_FALSE(std::filesystem::exists(top / "open/velk")) << "nothing is made in an open folder";
}

TEST(InstanceLock, ALinkAtTheLocksNameIsNotFollowed) {
    TempFolder dir;
    const std::string folder = dir / "velk";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (folder + "/Dyggr9147.lock").c_str()), 0);
    TInstanceLock lock(folder, "Dyggr9147");
    EXPECT_EQ(lock.GetRole(), Role::Unguarded);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

// Serves a first's listening socket on a thread, without the window: each message is answered
// once read, or (hangUp) the connection is closed without an answer.
class ServedSocket {
public:
    ServedSocket(int listenFd, bool hangUp) : fd_(listenFd), hangUp_(hangUp) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ServedSocket() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> hold(mutex_);
        return paths_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int conn = accept(fd_, nullptr, nullptr);
            if (conn < 0) continue;
            app::handover::TMessageReader reader;
            char buffer[65536];
            for (;;) {
                const ssize_t n = read(conn, buffer, sizeof buffer);
                if (n <= 0) break;
                std::string_view rest(buffer, static_cast<size_t>(n));
                bool closed = false;
                while (!rest.empty() && !closed) {
                    size_t used = 0;
                    const auto state = reader.Feed(rest, used);
                    rest.remove_prefix(used);
                    if (state != app::handover::TMessageReader::State::Complete) continue;
                    if (hangUp_) {
                        closed = true;
                        break;
                    }
                    {
                        std::lock_guard<std::mutex> hold(mutex_);
                        for (std::string& path : reader.TakePaths()) paths_.push_back(path);
                    }
                    closed = write(conn, &app::handover::kAck, 1) != 1;
                }
                if (closed) break;
            }
            close(conn);
        }
    }

    int fd_;
    bool hangUp_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> paths_;
};

TEST(InstanceLock, ALaterStartHandsItsPathsAndEndsOnlyWhenTheyAreTaken) {
    TempFolder dir;
    TInstanceLock first(dir / "velk", "Dyggr9147");
    ASSERT_EQ(first.GetRole(), Role::First);
    TInstanceLock second(dir / "velk", "Dyggr9147");
    TInstanceLock third(dir / "velk", "Dyggr9147");
    ASSERT_EQ(second.GetRole(), Role::Second);
    ASSERT_EQ(third.GetRole(), Role::Second);
    ServedSocket served(first.TakeListener(), false);
    std::string why;
    EXPECT_EQ(second.Hand({"/a.log", "/b.log"}, why), HandResult::Delivered) << why;
    EXPECT_EQ(third.Hand({}, why), HandResult::Delivered) << why;
    EXPECT_EQ(served.Paths(), (std::vector<std::string>{"/a.log", "/b.log"}));
}

// The first holds the lock but nothing listens (a copy that has lost its socket): after a
// grace the start says so instead of ending as if delivered.
TEST(InstanceLock, AFirstThatDoesNotListenFailsTheHandOverAfterAGrace) {
    TempFolder dir;
    TInstanceLock first(dir / "velk", "Dyggr9147");
    ASSERT_EQ(first.GetRole(), Role::First);
    close(first.TakeListener());
    TInstanceLock second(dir / "velk", "Dyggr9147");
    ASSERT_EQ(second.GetRole(), Role::Second);
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Hand({"/a.log"}, why, 300), HandResult::Failed);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_NE(why.find("no running window answers"), std::string::npos) << why;
}

TEST(InstanceLock, AFirstThatHangsUpFailsTheHandOver) {
    TempFolder dir;
    TInstanceLock first(dir / "velk", "Dyggr9147");
    TInstanceLock second(dir / "velk", "Dyggr9147");
    ASSERT_EQ(second.GetRole(), Role::Second);
    ServedSocket served(first.TakeListener(), true);
    std::string why;
    EXPECT_EQ(second.Hand({"/a.log"}, why), HandResult::Failed);
    EXPECT_NE(why.find("without taking the paths"), std::string::npos) << why;
}

// The first never reads (busy), then ends: the waiting start takes the lock and its place, and
// a start after that hands its paths to it.
TEST(InstanceLock, WhenTheFirstEndsTheWaitingStartTakesItsPlace) {
    TempFolder dir;
    // Declared so that, should a check fail, the first ends before the hand-over is waited for
    // (it then returns) and the second outlives it.
    std::unique_ptr<TInstanceLock> second;
    std::string why;
    std::future<HandResult> handing;
    auto first = std::make_unique<TInstanceLock>(dir / "velk", "Dyggr9147");
    const int busyListener = first->TakeListener();
    second = std::make_unique<TInstanceLock>(dir / "velk", "Dyggr9147");
    ASSERT_EQ(second->GetRole(), Role::Second);
    handing = std::async(std::launch::async, [&] { return second->Hand({"/a.log"}, why); });
    EXPECT_EQ(handing.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout)
        << "it waits for a first that lives";
    close(busyListener);
    first.reset();
    ASSERT_EQ(handing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(handing.get(), HandResult::BecameFirst) << why;
    EXPECT_EQ(second->GetRole(), Role::First);

    TInstanceLock third(dir / "velk", "Dyggr9147");
    ASSERT_EQ(third.GetRole(), Role::Second);
    ServedSocket served(second->TakeListener(), false);
    EXPECT_EQ(third.Hand({"/c.log"}, why), HandResult::Delivered) << why;
    EXPECT_EQ(served.Paths(), std::vector<std::string>{"/c.log"});
}

// Another user made the runtime folder first, in every form: the window uses its fallback, a
// later start meets it there, and both say why; with no trusted folder at all the start runs on
// its own and says that.
TEST(InstanceLock, AFolderTakenByAnotherUserGivesWayToTheFallback) {
    const std::string noSecond = app_test::SecondUserUnavailable();
    if (!noSecond.empty()) GTEST_SKIP() << noSecond;
    TempFolder shared;
    chmod(shared.Path().c_str(), 01777);  // as /tmp
    TempFolder cache;
    ASSERT_TRUE(app_test::AsNobody([&] {
        return mkdir((shared / "dir").c_str(), 0700) == 0 &&
               mkdir((shared / "open").c_str(), 0777) == 0 &&
               chmod((shared / "open").c_str(), 0777) == 0 &&
               symlink(cache.Path().c_str(), (shared / "link").c_str()) == 0 &&
               close(open((shared / "file").c_str(), O_CREAT | O_WRONLY, 0600)) == 0;
    }));
    for (const std::string name : {"dir", "open", "link", "file"}) {
        const std::string primary = shared / name;
        const std::string fallback = cache / (name + "/velk/instance-pc");
        TInstanceLock first(primary, "Dyggr9147", fallback);
        ASSERT_EQ(first.GetRole(), Role::First) << name;
        EXPECT_EQ(first.Folder(), fallback);
        ASSERT_EQ(first.Troubles().size(), 1u);
        EXPECT_EQ(first.Troubles()[0].kind, Kind::OtherOwner) << name;
        EXPECT_EQ(first.Notice(), "velk: " + primary +
                                      " belongs to another user; the single instance uses " +
                                      fallback + " instead");
        EXPECT_EQ(first.WindowNotice(), primary +
                                            " は他のﾕｰｻﾞｰのものです\n二重起動の確認には代わりに " +
                                            fallback + " を使います");
        TInstanceLock second(primary, "Dyggr9147", fallback);
        ASSERT_EQ(second.GetRole(), Role::Second) << name;
        ServedSocket served(first.TakeListener(), false);
        std::string why;
        EXPECT_EQ(second.Hand({"/a.log"}, why), HandResult::Delivered) << why;
        EXPECT_EQ(served.Paths(), std::vector<std::string>{"/a.log"});
    }

    // Neither folder trusted: on its own, and it says both reasons.
    const std::string open = cache / "wide";
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    TInstanceLock alone(shared / "dir", "Dyggr9147", open);
    EXPECT_EQ(alone.GetRole(), Role::Unguarded);
    EXPECT_EQ(alone.Folder(), "");
    EXPECT_EQ(alone.Notice(), "velk: " + (shared / "dir") + " belongs to another user; " + open +
                                  " has mode 0777, not 0700; so this window runs on its own: a "
                                  "later start opens another window, and Velk.INI keeps the "
                                  "settings of the window closed last");
    EXPECT_NE(alone.WindowNotice().find("二重起動を確認できません\n"), std::string::npos);
}

}  // namespace
