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
// Exit status 0 when every goal holds, 1 otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "aircraft/catalogues.h"
#include "aircraft/disk.h"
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
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        ok = false;
    }
    std::filesystem::remove_all(root);
    return ok ? 0 : 1;
}
