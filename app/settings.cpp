// Velk.INI: loading with its defaults and drops, saving every key into the existing text, the
// window-position corrections and where the file lives.
#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/app_texts.h"
#include "app/ini_file.h"
#include "app/install_paths.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/texts.h"
#include "files/refusal.h"
#include "files/replace_file.h"
#include "files/small_file.h"
#include "sjis/convert.h"
#include "sjis/error.h"

namespace app {
namespace {

VELK_CP932_TEXT(DefaultPatternText, "^[ 　]*[>|＞｜》〉≫].*$")

constexpr const char* kIniName = "Velk.INI";
constexpr int kLogFileKeys = 10;
// Far above any real settings file (ten paths and a pattern); a bigger one is no settings file.
constexpr size_t kMaxIniBytes = size_t{1} << 20;

std::string LogFileKey(int n) {
    char key[16];
    std::snprintf(key, sizeof key, "LOGFILE%.2d", n);
    return key;
}

// "0x"/"0X" hex when longer than two characters, else signed decimal; 0 when it does not read.
int32_t ReadPosition(const std::optional<std::string>& value) {
    if (!value) return 0;
    const std::string& v = *value;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        uint64_t n = 0;
        for (size_t i = 2; i < v.size(); ++i) {
            const char c = v[i];
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return 0;
            }
            n = n * 16 + static_cast<uint64_t>(digit);
            if (n > 0xFFFFFFFFu) return 0;
        }
        // Eight hex digits fill the 32 bits: 0xFFFFFFFF is -1.
        return static_cast<int32_t>(static_cast<uint32_t>(n));
    }
    try {
        return engine::StrToInt(v);
    } catch (const engine::EConvertError&) {
        return 0;
    }
}

std::string ValueOr(const std::optional<std::string>& value, const std::string& fallback) {
    return value && !value->empty() ? *value : fallback;
}

bool StatIs(const std::string& path, mode_t type) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// Lexically cleaned absolute form: "." and ".." resolved on the text, relative paths taken from
// the current folder. Bytes stay bytes.
std::string CleanAbsolute(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec) p = cwd / p;
    }
    std::string clean = p.lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

FileKey SystemFileKey(const std::string& path) {
    FileKey key;
    key.CleanPath = CleanAbsolute(path);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        key.Exists = true;
        key.Device = st.st_dev;
        key.Inode = st.st_ino;
    }
    return key;
}

bool SystemSameFile(const std::string& a, const std::string& b) {
    const FileKey ka = SystemFileKey(a), kb = SystemFileKey(b);
    if (ka.Exists && kb.Exists) return ka.Device == kb.Device && ka.Inode == kb.Inode;
    return ka.CleanPath == kb.CleanPath;
}

std::string SystemToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// A value that holds a line end cannot stand on one INI line; it is written empty, which loads
// as the key's default.
std::string_view Storable(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos ? std::string_view(value)
                                                            : std::string_view();
}

// A folder of the user's own where a new settings file may stay private: writable by the user
// and by nobody else (a shared folder holding a copy of the program is not one).
bool TakesNewFile(const std::string& folder) {
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(folder.c_str(), W_OK | X_OK) == 0 && !files::OthersMayWrite(st);
}

// Whose entry stands under the name: the end of a chain of trusted links, or the other user's
// link that stops the chain.
IniEntry SystemIniEntry(const std::string& path, files::Blocker& blocker) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return IniEntry::None;
    files::TrustedName at;
    switch (files::WalkTrusted(path, at, &blocker)) {
        case files::WalkOutcome::Untrusted:
            return IniEntry::Others;
        case files::WalkOutcome::Reached:
            break;
        default:
            return IniEntry::Trusted;  // the read and the save meet the same failure and say so
    }
    if (fstatat(at.Folder.Get(), at.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !files::TrustedOwner(st.st_uid)) {
        blocker = {files::Blocker::Kind::OthersFile, at.Path, st.st_uid};
        return IniEntry::Others;
    }
    return IniEntry::Trusted;
}

}  // namespace

const std::string& DefaultQuotePattern() {
    return DefaultPatternText();
}

SettingsEnvironment SystemEnvironment() {
    SettingsEnvironment env;
    env.FileExists = [](const std::string& path) { return StatIs(path, S_IFREG); };
    env.FolderExists = [](const std::string& path) { return StatIs(path, S_IFDIR); };
    env.SameFile = SystemSameFile;
    env.Identify = SystemFileKey;
    env.Today = SystemToday;
    return env;
}

MainSettings LoadSettings(const std::string& path, const SettingsEnvironment& env) {
    // Anything but a readable regular file of sane size (a FIFO, /dev/zero, a folder, a link
    // another user planted) is no settings file: the defaults, at once.
    std::string bytes;
    if (!path.empty()) files::ReadSmallFile(path, kMaxIniBytes, bytes, files::Owner::MineOrRoot);
    const TIniFile ini = TIniFile::Parse(bytes);

    MainSettings s;
    s.WindowTop = ReadPosition(ini.Read("POS", "TOP"));
    s.WindowLeft = ReadPosition(ini.Read("POS", "LEFT"));
    s.WindowWidth = std::max(0, ReadPosition(ini.Read("POS", "WIDTH")));
    s.WindowHeight = std::max(0, ReadPosition(ini.Read("POS", "HEIGHT")));

    s.AirCraftFolder = ini.Read("ENV", "AC97").value_or(std::string());
    if (!env.FolderExists(s.AirCraftFolder)) s.AirCraftFolder.clear();

    for (int n = 1; n <= kLogFileKeys; ++n) {
        const std::string file = ini.Read("ENV", LogFileKey(n)).value_or(std::string());
        if (file.empty() || !env.FileExists(file)) continue;
        bool repeated = false;
        for (const std::string& taken : s.LogFiles) {
            if (env.SameFile(taken, file)) {
                repeated = true;
                break;
            }
        }
        if (!repeated) s.LogFiles.push_back(file);
    }

    s.QuotePattern = ValueOr(ini.Read("ENV", "QUOTE"), DefaultQuotePattern());
    s.DateFrom = ValueOr(ini.Read("DATE", "FROM"), "1987/04/01");
    const std::optional<std::string> dateTo = ini.Read("DATE", "TO");
    s.DateTo = dateTo && !dateTo->empty() ? *dateTo : env.Today();
    s.NumberFrom = ValueOr(ini.Read("NUMBER", "FROM"), "00001");
    s.NumberTo = ValueOr(ini.Read("NUMBER", "TO"), "65000");
    return s;
}

void SaveSettings(const std::string& path, const MainSettings& settings) {
    const std::string fullPath = CleanAbsolute(path);
    files::Blocker blocker;
    const auto refused = [&fullPath, &blocker]() {
        return files::RefusedWrite(text::CannotWrite(), fullPath, blocker);
    };

    // The lines we do not write are kept, so a file we could not read whole is not ours to
    // replace: refused rather than lost. Nor is another user's.
    std::string bytes;
    const files::ReadOutcome old =
        files::ReadSmallFile(fullPath, kMaxIniBytes, bytes, files::Owner::MineOrRoot, &blocker);
    if (old != files::ReadOutcome::Read && old != files::ReadOutcome::Missing) throw refused();
    TIniFile ini = TIniFile::Parse(bytes);

    ini.Write("POS", "TOP", std::to_string(settings.WindowTop));
    ini.Write("POS", "LEFT", std::to_string(settings.WindowLeft));
    ini.Write("POS", "WIDTH", std::to_string(settings.WindowWidth));
    ini.Write("POS", "HEIGHT", std::to_string(settings.WindowHeight));
    ini.Write("ENV", "AC97", Storable(settings.AirCraftFolder));
    ini.Write("ENV", "QUOTE", Storable(settings.QuotePattern));
    for (int n = 1; n <= kLogFileKeys; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        ini.Write(
            "ENV", LogFileKey(n),
            i < settings.LogFiles.size() ? Storable(settings.LogFiles[i]) : std::string_view());
    }
    ini.Write("DATE", "FROM", Storable(settings.DateFrom));
    ini.Write("DATE", "TO", Storable(settings.DateTo));
    ini.Write("NUMBER", "FROM", Storable(settings.NumberFrom));
    ini.Write("NUMBER", "TO", Storable(settings.NumberTo));

    const std::filesystem::path folder = std::filesystem::path(fullPath).parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) throw refused();
    }
    if (!files::WriteFileReplacing(fullPath, ini.Bytes(), &blocker)) throw refused();
}

void CorrectWindowPosition(int32_t& top, int32_t& left, int32_t screenWidth, int32_t screenHeight,
                           int32_t windowWidth) {
    if (top > screenHeight) top = 50;
    if (top < 0) top = 50;
    if (static_cast<int64_t>(left) > static_cast<int64_t>(screenWidth) - windowWidth) left = 50;
    if (left < 0) left = 50;
}

void CorrectWindowSize(int32_t& width, int32_t& height, int32_t minWidth, int32_t minHeight,
                       int32_t screenWidth, int32_t screenHeight, int32_t extraWidth,
                       int32_t extraHeight) {
    const auto fit = [](int32_t value, int32_t least, int64_t room) {
        const int64_t most = std::max<int64_t>(least, room);
        return static_cast<int32_t>(std::clamp<int64_t>(value, least, most));
    };
    width = fit(width, minWidth, int64_t{screenWidth} - extraWidth);
    height = fit(height, minHeight, int64_t{screenHeight} - extraHeight);
}

SettingsLocation LocateSettings(const std::string& exeFolder, const std::string& configHome) {
    return LocateSettings(IsInstalledBinFolder(exeFolder) ? std::string() : exeFolder, configHome,
                          SystemIniEntry, TakesNewFile);
}

SettingsLocation LocateSettings(
    const std::string& exeFolder, const std::string& configHome,
    const std::function<IniEntry(const std::string&, files::Blocker&)>& entryAt,
    const std::function<bool(const std::string&)>& takesNewFile) {
    const auto join = [](std::string folder, const std::string& name) {
        if (folder.empty() || folder.back() != '/') folder += '/';
        return folder + name;
    };
    SettingsLocation location;
    if (!exeFolder.empty()) {
        const std::string beside = join(exeFolder, kIniName);
        switch (entryAt(beside, location.PassedOver)) {
            case IniEntry::Trusted:
                location.Path = beside;
                return location;
            case IniEntry::None:
                if (takesNewFile(exeFolder)) {
                    location.Path = beside;
                    return location;
                }
                break;
            case IniEntry::Others:
                break;
        }
    }
    const std::string config = join(join(configHome, "velk"), kIniName);
    files::Blocker configBlocker;
    if (entryAt(config, configBlocker) == IniEntry::Others) {
        // Neither place may be used: say the nearer one, the configuration folder's.
        location.PassedOver = configBlocker;
        return location;
    }
    location.Path = config;
    return location;
}

}  // namespace app
