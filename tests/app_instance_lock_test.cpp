// The single-instance rule without the window: which folder is trusted, the lock, and how a
// later start's hand-over ends when the first does not take its paths.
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

}  // namespace
