// Helpers of the window logic's tests: CP932 text from UTF-8, a temporary folder, and work done
// in a child process: as a second local user, or under a time limit.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "sjis/convert.h"

namespace app_test {

inline std::string J(std::string_view utf8) {
    return sjis::Cp932(utf8);
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velk-app-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Why this machine cannot act as a second user, or empty when it can (root, and a user nobody).
inline std::string SecondUserUnavailable() {
    if (geteuid() != 0) return "acting as a second local user needs root";
    if (getpwnam("nobody") == nullptr) return "there is no user nobody to act as";
    return "";
}

// Runs fn in a child process; its answer, or false when the child did not end within `limit`
// (it is then killed: a hang shows as a failure, not as a stuck suite).
inline bool InChild(const std::function<bool()>& fn,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(fn() ? 0 : 1);
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs fn in a child process as the user nobody, as another local user would act (see
// SecondUserUnavailable).
inline bool AsNobody(const std::function<bool()>& fn) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    return InChild(
        [&] { return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && fn(); });
}

// The uid of nobody (after SecondUserUnavailable() said it exists).
inline uid_t NobodyUid() {
    return getpwnam("nobody")->pw_uid;
}

}  // namespace app_test
