// velk-bench-rooms: the log folder browser on large inputs, made here in a scratch folder.
//
//   velk-bench-rooms [SCRATCH_DIR]     (default ${TMPDIR:-/tmp}; a folder is made and removed)
//
// Naming rooms: a forum of N logs (100 MES_ logs, the rest AR_ logs), an ARLIST.DAT naming every
// one and a MES.LOG of N room lines. SetRoom's time is printed against the folder listing it
// cannot avoid (two pattern scans of the same folder), per log, and as the ratio of 100,000 logs
// to 10,000 (10 when the cost per log is constant, 100 when it grows with the logs). Goal:
// 100,000 logs in at most 1 s.
//
// Path splitting: the installation search through a shortcut whose target has 40,000 and
// 400,000 folders; the ratio of the two times (10 when linear, 100 when quadratic). Goal: below 30.
//
// Registry readings: the installation search in a prefix whose system.reg and user.reg are
// large and name nothing it looks for, against one reading of each file by a lookup (1 when
// each file is read once for the whole search). Goal: below 1.5.
//
// Huge files: a Global.Dat, a registry file and a MES.LOG of 1 GiB each (sparse), each read in a
// child process whose peak memory is printed against the file's size. Goal: at most 64 MiB.
//
// Exit status 0 when every goal holds, 1 otherwise.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "aircraft/catalogues.h"
#include "aircraft/disk.h"
#include "aircraft/local_paths.h"
#include "aircraft/wine_registry.h"
#include "sjis/convert.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median of five runs.
double Median(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) times.push_back(Seconds(run));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Number(size_t n, int width) {
    std::string s = std::to_string(n);
    return std::string(width - std::min<size_t>(width, s.size()), '0') + s;
}

// A forum folder of `logs` logs with both catalogues; returns the log folder.
std::string MakeForum(const std::string& root, size_t logs) {
    const std::string log = root + "/rooms-" + std::to_string(logs) + "/";
    const std::string forum = log + "FBIG/";
    std::filesystem::create_directories(forum);
    std::string arlist, mes = sjis::Cp932("番号　発言 (未読) 　最新　　会議室名") + "\r\n";
    const std::string pastLog = sjis::Cp932("過去ログ "), room = sjis::Cp932("会議室 ");
    for (size_t i = 0; i < logs; ++i) {
        const std::string name =
            i < 100 ? "MES_" + Number(i, 2) + ".LOG" : "AR_" + Number(i - 100, 5) + ".LOG";
        Write(forum + name, "");
        arlist += "98/05/12,N," + name + ",\"" + pastLog + std::to_string(i) + "\"\r\n";
        std::string line = Number(i % 100, 2) + "     6 (   0) 98/05/12";
        line.resize(28, ' ');
        mes += line + room + std::to_string(i) + "\r\n";
    }
    Write(forum + "ARLIST.DAT", arlist);
    Write(forum + "MES.LOG", mes);
    return log;
}

bool NamingRooms(const std::string& root) {
    std::printf("Naming rooms (SetRoom: listing, MES.LOG, ARLIST.DAT, sorting)\n");
    std::printf("%9s %12s %12s %10s %10s\n", "logs", "SetRoom ms", "listing ms", "ratio", "us/log");
    const aircraft::ForumEntry forum{"FBIG", "", "FBIG"};
    double first = 0, last = 0;
    for (size_t logs : {10000u, 30000u, 100000u}) {
        const std::string log = MakeForum(root, logs);
        std::vector<aircraft::RoomEntry> rooms;
        const double room =
            Median([&] { aircraft::SetRoom(log, forum, aircraft::RoomOrder::Ascending, rooms); });
        if (rooms.size() != logs || rooms.back().RoomName.empty()) {
            std::printf("  wrong room list: %zu rows\n", rooms.size());
            return false;
        }
        const double listing = Median([&] {
            aircraft::MatchFiles(log + "FBIG/", "MES_??.LOG");
            aircraft::MatchFiles(log + "FBIG/", "AR_?????.LOG");
        });
        std::printf("%9zu %12.1f %12.1f %10.2f %10.2f\n", logs, room * 1e3, listing * 1e3,
                    room / listing, room * 1e6 / static_cast<double>(logs));
        if (first == 0) first = room;
        last = room;
        std::filesystem::remove_all(log);
    }
    const bool ok = last <= 1.0;
    std::printf(
        "  100,000 logs / 10,000 logs: %.1f (10 for a constant cost per log, 100 for one "
        "that grows with the logs)\n",
        last / first);
    std::printf("  goal: 100,000 logs in at most 1 s: %s (%.3f s)\n\n", ok ? "met" : "MISSED",
                last);
    return ok;
}

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A shortcut whose link info names `path` (ANSI) and nothing else.
std::string ShortcutTo(const std::string& path) {
    std::string link;
    Put32(link, 0x4C);
    link.append("\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16);
    Put32(link, 0x2);  // link info only
    link.resize(76, '\0');
    std::string info;
    const uint32_t base = 0x1C + 17;
    Put32(info, base + static_cast<uint32_t>(path.size()) + 2);
    Put32(info, 0x1C);
    Put32(info, 1);
    Put32(info, 0x1C);
    Put32(info, base);
    Put32(info, 0);
    Put32(info, base + static_cast<uint32_t>(path.size()) + 1);
    Put32(info, 0x11);  // the volume id
    Put32(info, 3);
    Put32(info, 0);
    Put32(info, 0x10);
    info += '\0';
    info += path + '\0' + '\0';
    return link + info + std::string(4, '\0');
}

bool PathSplitting(const std::string& root) {
    std::printf("A shortcut whose target has many folders (the start-menu route of the search)\n");
    std::printf("%12s %12s %14s\n", "folders", "search ms", "ns/folder");
    double first = 0, last = 0;
    for (size_t folders : {40000u, 400000u}) {
        const std::string prefix = root + "/links-" + std::to_string(folders) + "/";
        std::filesystem::create_directories(prefix + "dosdevices");
        std::filesystem::create_directories(prefix + "drive_c");
        std::filesystem::create_directory_symlink("../drive_c", prefix + "dosdevices/c:");
        Write(prefix + "user.reg",
              "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion"
              "\\\\Explorer\\\\Shell Folders] 1\n\"Programs\"=\"C:\\\\P\"\n");
        std::filesystem::create_directories(prefix + "drive_c/P/AirCraft 97");
        std::string target = "C:";
        for (size_t i = 0; i < folders; ++i) target += "\\a";
        Write(prefix + "drive_c/P/AirCraft 97/AirCraft 97.lnk", ShortcutTo(target + "\\A.EXE"));
        std::string found;
        const double search = Median([&] { found = aircraft::FindAirCraftFolderInPrefix(prefix); });
        if (found.size() < 2 * folders) {
            std::printf("  wrong folder: %.60s\n", found.c_str());
            return false;
        }
        std::printf("%12zu %12.1f %14.1f\n", folders, search * 1e3,
                    search * 1e9 / static_cast<double>(folders));
        if (first == 0) first = search;
        last = search;
        std::filesystem::remove_all(prefix);
    }
    const double ratio = last / first;
    // Linear: about 10; well below the 100 of a cost that grows with the path.
    const bool ok = ratio < 30;
    std::printf("  400,000 folders / 40,000: %.1f (10 when linear, 100 when quadratic): %s\n\n",
                ratio, ok ? "linear" : "NOT LINEAR");
    return ok;
}

bool RegistryReadings(const std::string& root) {
    constexpr size_t kSize = size_t{64} << 20;
    std::printf(
        "The installation search over a system.reg and a user.reg of 64 MiB each that\n"
        "name nothing it looks for, against one reading of each by a lookup\n");
    const std::string prefix = root + "/registry/";
    std::filesystem::create_directories(prefix + "dosdevices");
    std::filesystem::create_directories(prefix + "drive_c");
    std::filesystem::create_directory_symlink("../drive_c", prefix + "dosdevices/c:");
    // Class keys as a prefix holds them, a server program among every thousand.
    for (const char* name : {"system.reg", "user.reg"}) {
        std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
        for (size_t i = 0; text.size() < kSize; ++i) {
            const std::string clsid = "{" + std::to_string(100000000 + i) + "-0000-0000-0000}";
            text += "[Software\\\\Classes\\\\CLSID\\\\" + clsid +
                    (i % 1000 == 0 ? "\\\\LocalServer32" : "\\\\InprocServer32") +
                    "] 1700000000\n#time=1d00000000000000\n@=\"C:\\\\windows\\\\system32\\\\x" +
                    std::to_string(i) + ".dll\"\n\"ThreadingModel\"=\"Both\"\n\n";
        }
        Write(prefix + name, text);
    }
    const double one = Median([&] {
        for (const char* name : {"system.reg", "user.reg"})
            aircraft::WineRegistryFile::At(prefix + name).FindEach({"Software\\Nothing"}, "");
    });
    std::string found = "?";
    const double search = Median([&] { found = aircraft::FindAirCraftFolderInPrefix(prefix); });
    std::filesystem::remove_all(prefix);
    if (!found.empty()) {
        std::printf("  found something: %.60s\n", found.c_str());
        return false;
    }
    const double ratio = search / one;
    const bool ok = ratio < 1.5;
    std::printf("%14s %14s %8s\n", "search ms", "reading ms", "ratio");
    std::printf("%14.1f %14.1f %8.2f\n", search * 1e3, one * 1e3, ratio);
    std::printf("  search / one reading of each file: %.2f (1 when each is read once): %s\n\n",
                ratio, ok ? "met" : "MISSED");
    return ok;
}

// A file of head, a hole up to `size` bytes, then tail.
void WriteSparse(const std::string& path, const std::string& head, size_t size,
                 const std::string& tail = "") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Write(path, head);
    std::filesystem::resize_file(path, size);
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

// Runs `read` in a child; its peak memory in KiB and its time, or false when it failed.
bool InChild(const std::function<bool()>& read, long& peakKiB, double& seconds) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = read();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HugeFiles(const std::string& root) {
    constexpr size_t kSize = size_t{1} << 30;
    std::printf("Huge files (1 GiB, sparse): peak memory of a child process that reads one\n");
    std::printf("%-28s %10s %10s %14s\n", "file", "peak MiB", "seconds", "peak / size");
    const std::string prefix = root + "/prefix/";
    std::filesystem::create_directories(prefix + "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", prefix + "dosdevices/c:");
    const std::string registry =
        "WINE REGISTRY Version 2\n\n[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n";
    std::string global("\1\0\x0b", 3);
    global += "C:\\AC97\\LOG";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {"Global.Dat", [&] { WriteSparse(root + "/main/Global.Dat", global, kSize); },
         [&] { return aircraft::ReadGlobalDat(root + "/main/").LogFolder == "C:\\AC97\\LOG\\"; }},
        {"system.reg (key at the end)",
         [&] { WriteSparse(prefix + "system.reg", registry, kSize, "\n@=\"{X}\"\n"); },
         [&] {
             // The value after the hole: the whole file is read, a line at a time.
             return aircraft::WineRegistry(prefix).ReadString(aircraft::RegistryRoot::ClassesRoot,
                                                              "AirCraft.Application\\Clsid",
                                                              "") == "{X}";
         }},
        {"MES.LOG", [&] { WriteSparse(root + "/log/F/MES.LOG", "x\r\n", kSize); },
         [&] {
             Write(root + "/log/F/MES_01.LOG", "");
             std::vector<aircraft::RoomEntry> rooms;
             aircraft::SetRoom(root + "/log/", {"F", "", "F"}, aircraft::RoomOrder::Ascending,
                               rooms);
             return rooms.size() == 1;
         }},
    };
    bool ok = true;
    for (const Case& c : cases) {
        c.make();
        long peak = 0;
        double seconds = 0;
        const bool read = InChild(c.read, peak, seconds);
        const double ratio = static_cast<double>(peak) * 1024 / static_cast<double>(kSize);
        std::printf("%-28s %10.1f %10.2f %14.4f%s\n", c.what, static_cast<double>(peak) / 1024,
                    seconds, ratio, read ? "" : "  (read FAILED)");
        // Goal: no more than 64 MiB for any file.
        ok = ok && read && peak <= 64 * 1024;
    }
    std::printf("  goal: every file read in at most 64 MiB: %s\n\n", ok ? "met" : "MISSED");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = argc > 1 ? argv[1] : "";
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    std::string templ = base + "/velk-bench-rooms-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
        std::perror(templ.c_str());
        return 1;
    }
    const std::string root = templ;
    std::printf("cores online: %ld\n\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    bool ok = true;
    try {
        ok = NamingRooms(root) && ok;
        ok = PathSplitting(root) && ok;
        ok = RegistryReadings(root) && ok;
        ok = HugeFiles(root) && ok;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        ok = false;
    }
    std::filesystem::remove_all(root);
    return ok ? 0 : 1;
}
