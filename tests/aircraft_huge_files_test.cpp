// Huge files cost the browser no more memory than small ones: each reader runs in a child
// process whose address space may grow by far less than the file's size. The files are sparse:
// their meaningful bytes, then a hole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "aircraft/catalogues.h"
#include "aircraft/local_paths.h"
#include "aircraft/wine_registry.h"
#include "aircraft_test_util.h"

#include "sanitizer_build.h"

using aircraft_test::J;
using aircraft_test::TempFolder;

namespace {

// 256 MiB, four times the headroom, so a reader that loads a whole file cannot fit under the
// limit.
constexpr off_t kHugeBytes = off_t{256} << 20;
// The address space the child may add above its own size at the time of the fork.
constexpr size_t kHeadroomBytes = size_t{64} << 20;

// head, then a hole up to kHugeBytes, then tail.
void WriteHuge(const std::string& path, const std::string& head, const std::string& tail = "") {
    // Parent folders are made first, since the huge files sit in paths that no other file has
    // created.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        // The stream is closed at the end of this block, so the head is written before the file is
        // grown.
        std::ofstream out(path, std::ios::binary);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    // Growing the file leaves a hole after the head, which takes no disk space on file systems
    // with sparse files. The tail is then appended at offset kHugeBytes, so the file ends up
    // kHugeBytes plus tail.size() long.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(kHugeBytes));
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

// True when check returns true in a child whose address space may grow by kHeadroomBytes.
bool UnderMemoryLimit(const std::function<bool()>& check) {
    // The check runs in a forked child, so the address-space limit never touches the test process
    // itself.
    const pid_t pid = ::fork();
    if (pid == 0) {
        long pages = 0;
        // The first field of statm is the process's total virtual size in pages. For example,
        // 30000 pages of 4096 bytes give about 117 MiB, and the limit becomes that plus 64 MiB.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::getpagesize()) + kHeadroomBytes;
        // Soft and hard limits are equal, so the child cannot raise its own limit afterwards.
        const rlimit rl{limit, limit};
        bool ok = false;
        try {
            // A failed setrlimit counts as failure. An exception, such as bad_alloc when the limit
            // is hit, also counts as failure instead of escaping in the child.
            ok = ::setrlimit(RLIMIT_AS, &rl) == 0 && check();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with status 0 passes; a crash or a signal from running out of memory
    // fails the check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Header of a Wine registry file, used on its own or in front of the huge hole.
const char* const kSystemReg =
    "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

TEST(HugeFiles, ReadInBoundedMemory) {
#ifdef VELK_TEST_ASAN
    GTEST_SKIP() << "the address sanitizer's shadow needs more address space than any limit";
#endif
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> make;
        std::function<bool(const TempFolder&)> check;
    };
    // Written after the hole, so the registry reader must read past 256 MiB of zeros to find this
    // key.
    const std::string clsidKey =
        "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n@=\"{HUGE}\"\n";
    const Case cases[] = {
        {"Global.Dat",
         [](const TempFolder& t) {
             // ReadGlobalDat is expected to return the log folder with a trailing backslash
             // appended.
             WriteHuge(t.Path() + "main/Global.Dat", aircraft_test::GlobalDat("C:\\AC97\\LOG"));
         },
         [](const TempFolder& t) {
             return aircraft::ReadGlobalDat(t.Path() + "main/").LogFolder == "C:\\AC97\\LOG\\";
         }},
        {"registry file, the key after the hole",
         [&](const TempFolder& t) {
             WriteHuge(t.Path() + "prefix/system.reg", kSystemReg, "\n" + clsidKey);
         },
         [](const TempFolder& t) {
             return aircraft::WineRegistry(t.Path() + "prefix/")
                        .ReadString(aircraft::RegistryRoot::ClassesRoot,
                                    "AirCraft.Application\\Clsid", "") == "{HUGE}";
         }},
        {"shortcut",
         [](const TempFolder& t) {
             t.File("prefix/user.reg",
                    "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion"
                    "\\\\Explorer\\\\Shell Folders] 1\n\"Programs\"=\"C:\\\\Programs\"\n");
             // The c: entry in dosdevices links to drive_c, so the C: paths in user.reg and in the
             // shortcut resolve inside the prefix.
             t.Link("../drive_c", "prefix/dosdevices/c:");
             t.Folder("prefix/drive_c/AC97");
             WriteHuge(
                 t.Path() + "prefix/drive_c/Programs/AirCraft 97/AirCraft 97.lnk",
                 aircraft_test::WriteLink(aircraft_test::WineLink(u"C:\\AC97\\AirCraft.exe")));
         },
         [](const TempFolder& t) {
             return aircraft::FindAirCraftFolderInPrefix(t.Path() + "prefix/") ==
                    t.Path() + "prefix/drive_c/AC97/";
         }},
        {"install log",
         [&](const TempFolder& t) {
             // The uninstall string names INSTALL.LOG with a blank after /U. The log itself is
             // then made huge, with its matching line at the head.
             t.File("prefix/system.reg",
                    std::string(kSystemReg) +
                        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
                        "AirCraft 97] 1\n\"UninstallString\"=\"C:\\\\W\\\\unvise.exe /U "
                        "C:\\\\AC97\\\\INSTALL.LOG\"\n");
             t.Link("../drive_c", "prefix/dosdevices/c:");
             WriteHuge(t.Path() + "prefix/drive_c/AC97/INSTALL.LOG",
                       "[files]\r\n0=C:\\AC97\\AirCraft.exe\r\n");
         },
         [](const TempFolder& t) {
             return aircraft::FindAirCraftFolderInPrefix(t.Path() + "prefix/") ==
                    t.Path() + "prefix/drive_c/AC97/";
         }},
        {"FLIST.DAT",
         [](const TempFolder& t) {
             t.File("log/FXYZ/MES_01.LOG");
             WriteHuge(t.Path() + "main/FLIST.DAT", "FXYZ name\r\n");
         },
         [](const TempFolder& t) {
             std::vector<aircraft::ForumEntry> forums;
             aircraft::SetForum(t.Path() + "main/", t.Path() + "log/", forums);
             return forums.size() == 1 && forums[0].ForumName == "FXYZ name";
         }},
        {"MES.LOG and ARLIST.DAT",
         [](const TempFolder& t) {
             t.File("log/FXYZ/MES_01.LOG");
             t.File("log/FXYZ/AR_00001.LOG");
             WriteHuge(t.Path() + "log/FXYZ/MES.LOG", aircraft_test::MesLogHeader() + "\r\n" +
                                                          aircraft_test::RoomLine("01", J("一番")) +
                                                          "\r\n");
             // Both catalogue files are huge. The name for MES_01.LOG and the arlist name for
             // AR_00001.LOG must still be read from their heads.
             WriteHuge(t.Path() + "log/FXYZ/ARLIST.DAT", "x,N,AR_00001.LOG,\"old\"\r\n");
         },
         [](const TempFolder& t) {
             std::vector<aircraft::RoomEntry> rooms;
             aircraft::SetRoom(t.Path() + "log/", {"FXYZ", "", "FXYZ"},
                               aircraft::RoomOrder::Ascending, rooms);
             return rooms.size() == 2 && rooms[0].RoomName == J("一番") &&
                    rooms[1].RoomName == "old";
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh temporary folder, so files made by one case never answer another
        // case's check.
        TempFolder t;
        c.make(t);
        // The lambda captures c and t by reference; in the child these are the forked copies.
        EXPECT_TRUE(UnderMemoryLimit([&] { return c.check(t); })) << c.what;
        // The same check without a limit, so that a wrong answer is told from a lack of memory.
        EXPECT_TRUE(c.check(t)) << c.what << ", no limit";
    }
}

}  // namespace
