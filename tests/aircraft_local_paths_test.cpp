// Windows paths on this machine: a fake Wine prefix (dosdevices links, registry files, a shortcut
// written by our own writer), and folders copied from an old PC.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "aircraft/errors.h"
#include "aircraft/local_paths.h"
#include "aircraft/log_folder_browser.h"
#include "aircraft_test_util.h"

using aircraft_test::J;
using aircraft_test::TempFolder;

namespace {

// prefix/dosdevices/c: -> ../drive_c, an installation in C:\Program Files\AC97 whose log folder
// is C:\Program Files\AC97\LOG (on the disk: Log).
void MakePrefix(const TempFolder& t) {
    // Global.Dat names the log folder LOG, but the folder on disk is Log, so any lookup built on
    // this prefix must match names regardless of case to find it; FXYZ and MES_01.LOG give that
    // folder some contents.
    t.Folder("prefix/drive_c/Program Files/AC97/Log/FXYZ");
    t.File("prefix/drive_c/Program Files/AC97/Log/FXYZ/MES_01.LOG");
    t.File("prefix/drive_c/Program Files/AC97/Global.Dat",
           aircraft_test::GlobalDat("C:\\Program Files\\AC97\\LOG"));
    t.Folder("prefix/dosdevices");
    // The link target is relative, so it resolves from prefix/dosdevices to prefix/drive_c, the
    // way Wine lays out its drive links.
    t.Link("../drive_c", "prefix/dosdevices/c:");
}

// WindowsPathNames splits a Windows path into its names and reports the drive letter, uppercased,
// through the char reference, or 0 when the path has none. "." is dropped, ".." removes the
// previous name and is dropped at the root, and either separator or a run of them counts as one
// break. A digit before the colon is no drive, so "1:" stays a name.
TEST(LocalPaths, WindowsPathNames) {
    using Names = std::vector<std::string>;
    struct Case {
        std::string path;
        char drive;
        Names want;
    };
    // The names come back as string_views and are copied out, so the comparisons work on owned
    // strings.
    auto names = [](std::string_view path, char& drive) {
        Names out;
        for (std::string_view name : aircraft::WindowsPathNames(path, drive))
            out.emplace_back(name);
        return out;
    };
    // These names check that a separator byte inside a multibyte character does not split it: the
    // case must yield each name whole, with "x" kept on the second.
    const std::string hyo = J("表"), so = J("ソ");  // both end in the byte of `\`
    const Case cases[] = {
        {"C:\\AC97\\Log\\", 'C', {"AC97", "Log"}},
        {"d:/a\\b//c", 'D', {"a", "b", "c"}},
        {"C:\\..\\a\\.\\b\\..\\c", 'C', {"a", "c"}},
        {"\\a\\b", 0, {"a", "b"}},
        {"LOG\\", 0, {"LOG"}},
        {"1:\\a", 0, {"1:", "a"}},
        {"C:\\" + hyo + "\\" + so + "x\\" + hyo, 'C', {hyo, so + "x", hyo}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        // Seeded with 'x' so that a case wanting 0 proves the function writes the drive even when
        // the path has none.
        char drive = 'x';
        EXPECT_EQ(names(c.path, drive), c.want) << c.path;
        EXPECT_EQ(drive, c.drive) << c.path;
    }
    // A path of many names is cut in one reading: the same names, the same order.
    std::string many = "C:";
    // Each pass adds exactly one name, the multibyte one for even i and "x" for odd i, so 50000
    // names result; i = 49999 is odd, hence the last name is "x".
    for (int i = 0; i < 50000; ++i) many += i % 2 == 0 ? "\\" + hyo : "/x";
    char drive;
    const Names cut = names(many, drive);
    ASSERT_EQ(cut.size(), 50000u);
    EXPECT_EQ(cut[0], hyo);
    EXPECT_EQ(cut[49999], "x");
}

// MapThroughPrefix turns a Windows path into a host path under the prefix. It looks up the drive
// letter among the dosdevices links and matches each name against the listing without regard to
// case, preferring an exact spelling. Names not found on disk are kept as written, and asFolder
// adds the trailing slash. A drive with no link is joined unresolved under dosdevices, and a path
// without a drive gives "".
TEST(LocalPaths, ThroughThePrefix) {
    TempFolder t;
    MakePrefix(t);
    t.Folder("prefix/drive_c/ac97");
    t.Folder("prefix/drive_c/AC97");
    t.Folder("prefix/drive_c/表示");
    const std::string prefix = t.Path() + "prefix/";
    // Paths through a drive are shown from the folder behind its link.
    const std::string c = prefix + "drive_c/";
    // z: points at the host root, so a Z: path spelling the temp folder's own host path reaches
    // drive_c through the prefix again; the expected value shows the result is spelled from the
    // folder behind the link, not through dosdevices/z:.
    t.Link("/", "prefix/dosdevices/z:");
    // Path() ends in '/', which is dropped before the slashes become backslashes; the case then
    // appends its own "\PREFIX...", whose upper-case PREFIX also exercises the case-free matching.
    std::string zPath = "Z:" + t.Path().substr(0, t.Path().size() - 1);
    for (char& ch : zPath)
        if (ch == '/') ch = '\\';
    struct Case {
        std::string win;
        bool asFolder;
        std::string want;
    };
    const Case cases[] = {
        {"C:\\PROGRAM FILES\\ac97\\", true, c + "Program Files/AC97/"},
        {"c:\\Program Files\\AC97\\log", true, c + "Program Files/AC97/Log/"},
        {"C:\\..\\..\\Program Files\\.\\x\\..\\AC97", true, c + "Program Files/AC97/"},
        {"C:/Program Files/AC97/Global.dat", false, c + "Program Files/AC97/Global.Dat"},
        {"C:\\ac97", true, c + "ac97/"},                       // exact spelling first
        {"C:\\Ac97", true, c + "AC97/"},                       // else the first in listing order
        {J("C:\\表示\\"), true, c + "表示/"},                  // CP932 name, UTF-8 on the disk
        {"C:\\Gone\\AC97\\", true, c + "Gone/AC97/"},          // kept as spelled
        {"D:\\AC97\\", true, prefix + "dosdevices/d:/AC97/"},  // no drive: nothing resolved
        {zPath + "\\PREFIX\\drive_c\\ac97", true, c + "ac97/"},
        {"\\AC97\\", true, ""},
        {"AC97", true, ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(aircraft::MapThroughPrefix(prefix, k.win, k.asFolder), k.want) << k.win;
}

// MapLogFolder finds a copied log folder by its tail: the longest run of trailing names of the
// Windows path that exists below the main folder or below its parent, never higher. With main
// copy/AC97/ and D:\OLD\Logs2\, only "Logs2" matches, and it lies below the parent copy/. With
// pin/AC97/ and C:\OLD\LOG, AC97/LOG matches one name but OLD/LOG below the parent matches two, so
// the longer tail wins.
TEST(LocalPaths, CopiedFolderTails) {
    TempFolder t;
    t.Folder("home/copy/AC97/LOG");
    t.Folder("home/copy/Logs2");
    t.Folder("home/other/Log");
    t.Folder("home/Log");
    t.Folder("home/pin/AC97/LOG");
    t.Folder("home/pin/OLD/LOG");
    const std::string copy = t.Path() + "home/copy/";
    const std::string pin = t.Path() + "home/pin/";
    struct Case {
        std::string main, win, want;
    };
    const Case cases[] = {
        {copy, "C:\\AC97\\Log\\", copy + "AC97/LOG/"},  // the longest tail
        {copy + "AC97/", "C:\\AC97\\Log\\",
         copy + "AC97/LOG/"},  // a shorter one below the main folder
        {copy + "AC97/", "D:\\OLD\\Logs2\\", copy + "Logs2/"},  // below the parent
        {t.Path() + "home/other/x/", "C:\\Log\\", t.Path() + "home/other/Log/"},
        {copy + "AC97/", "C:\\Other\\", ""},  // never higher than the parent
        {copy, "C:\\Nowhere\\", ""},
        // The longer tail wins across both bases: the program's own LOG below the main folder
        // does not hide OLD\LOG beside it; of equal tails, the one below the main folder.
        {pin + "AC97/", "C:\\OLD\\LOG", pin + "OLD/LOG/"},
        {pin + "AC97/", "C:\\NEW\\LOG", pin + "AC97/LOG/"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(aircraft::MapLogFolder(k.main, "", k.win), k.want) << k.main << " " << k.win;
}

// AbsoluteFolder resolves a relative path against the current directory, folds "." and ".." by
// names alone, collapses repeated slashes and ends the result in '/'. ".." at the root stays at
// the root, and "..." is an ordinary name.
TEST(LocalPaths, AbsoluteFolderIsCleanedByNames) {
    std::string cwd = std::filesystem::current_path().string();
    if (cwd.back() != '/') cwd += '/';
    // cwd ends in '/', so searching from size()-2 skips that slash and finds the one before the
    // last name: for "/home/u/" it finds index 5 and gives "/home/". The root is its own parent.
    const std::string parent = cwd == "/" ? "/" : cwd.substr(0, cwd.rfind('/', cwd.size() - 2) + 1);
    struct Case {
        std::string path, want;
    };
    const Case cases[] = {
        {"/a/b", "/a/b/"},
        {"/a/b/", "/a/b/"},
        {"/a/./b/../c", "/a/c/"},
        {"//a///b//", "/a/b/"},
        {"/a/b/..", "/a/"},
        {"/../../x/..", "/"},
        {"/", "/"},
        {".", cwd},
        {"./", cwd},
        {"..", parent},
        {"x/../y/.", cwd + "y/"},
        {"...", cwd + ".../"},
    };
    for (const Case& c : cases) EXPECT_EQ(aircraft::AbsoluteFolder(c.path), c.want) << c.path;
}

// A copied installation inside a prefix: when its Global.Dat's folder is not where the prefix's
// drives put it, the tail search finds it as outside a prefix.
TEST(LocalPaths, InsideAPrefixTheTailSearchFollows) {
    // Each case rewrites Global.Dat with its log path and asks GetCmnLogFolder both without a
    // prefix and with the prefix named; both answers must agree. A path resolved through the
    // prefix is used only when that folder exists. Otherwise the tail search below the main folder
    // decides, so a C: path that the prefix maps but whose folder is absent still finds copy/Log.
    TempFolder t;
    MakePrefix(t);
    t.Link("/", "prefix/dosdevices/z:");
    t.Folder("prefix/drive_c/Copies/AC97/Log/FXYZ");
    t.Folder("prefix/drive_c/Other/LOG");
    const std::string prefix = t.Path() + "prefix/";
    const std::string copy = prefix + "drive_c/Copies/AC97/";
    // Reaching the copy through z:, which is linked to the host root, checks that the found folder
    // stays spelled under the main folder as it was given.
    const std::string throughZ = prefix + "dosdevices/z:" + copy;
    struct Case {
        const char* what;
        std::string main, win, want;
    };
    const Case cases[] = {
        {"a drive the prefix does not map", copy, "D:\\OLDPC\\AC97\\LOG", copy + "Log/"},
        {"a relative path", copy, "LOG\\", copy + "Log/"},
        {"a mapped drive without the folder", copy, "C:\\AC97\\LOG", copy + "Log/"},
        {"reached through z:", throughZ, "D:\\OLDPC\\AC97\\LOG", throughZ + "Log/"},
        {"the prefix's folder when it is there", copy, "C:\\Other\\Log",
         prefix + "drive_c/Other/LOG/"},
        {"neither", copy, "D:\\Nowhere", ""},
    };
    for (const Case& c : cases) {
        t.File("prefix/drive_c/Copies/AC97/Global.Dat", aircraft_test::GlobalDat(c.win));
        // With the empty string GetCmnLogFolder has to find the prefix itself; the second pass
        // hands the prefix in.
        for (const std::string& p : {std::string(), prefix}) {
            const aircraft::CmnLogFolderResult r = aircraft::GetCmnLogFolder(c.main, p);
            EXPECT_EQ(r.Local, c.want) << c.what << (p.empty() ? "" : ", prefix given");
            EXPECT_EQ(r.Status, c.want.empty() ? aircraft::CmnLogFolderResult::LogFolderMissing
                                               : aircraft::CmnLogFolderResult::Found)
                << c.what;
        }
    }
}

// FindPrefixAbove gives the prefix that holds the main folder. GetCmnLogFolder reads the log path
// from Global.Dat and returns it in WinPath with a trailing backslash added, with Local set to the
// case-matched host folder.
TEST(LocalPaths, GetCmnLogFolderFindsThePrefixAboveTheMainFolder) {
    TempFolder t;
    MakePrefix(t);
    const std::string main = t.Path() + "prefix/drive_c/Program Files/AC97/";
    EXPECT_EQ(aircraft::FindPrefixAbove(main), t.Path() + "prefix/");
    const aircraft::CmnLogFolderResult r = aircraft::GetCmnLogFolder(main, "");
    EXPECT_EQ(r.Status, aircraft::CmnLogFolderResult::Found);
    EXPECT_EQ(r.WinPath, "C:\\Program Files\\AC97\\LOG\\");
    EXPECT_EQ(r.Local, t.Path() + "prefix/drive_c/Program Files/AC97/Log/");

    // Rewriting Global.Dat steps through the statuses. A named folder that does not exist gives
    // LogFolderMissing, with a notice quoting the path and its trailing backslash. An empty entry
    // gives NoLogFolder, a folder without Global.Dat gives NoGlobalDat, and an empty main folder
    // gives NoMainFolder.
    t.File("prefix/drive_c/Program Files/AC97/Global.Dat", aircraft_test::GlobalDat("C:\\MISSING"));
    const aircraft::CmnLogFolderResult missing = aircraft::GetCmnLogFolder(main, "");
    EXPECT_EQ(missing.Status, aircraft::CmnLogFolderResult::LogFolderMissing);
    EXPECT_EQ(aircraft::CmnLogFolderNotice(missing),
              J("ログフォルダ C:\\MISSING\\ が見つかりません"));

    t.File("prefix/drive_c/Program Files/AC97/Global.Dat", aircraft_test::GlobalDat(""));
    EXPECT_EQ(aircraft::GetCmnLogFolder(main, "").Status,
              aircraft::CmnLogFolderResult::NoLogFolder);
    EXPECT_EQ(aircraft::GetCmnLogFolder(t.Path(), "").Status,
              aircraft::CmnLogFolderResult::NoGlobalDat);
    EXPECT_EQ(aircraft::CmnLogFolderNotice(aircraft::GetCmnLogFolder(t.Path(), "")),
              J("指定されたAirCraft 97本体フォルダにGlobal.Datが見つかりません"));
    EXPECT_EQ(aircraft::GetCmnLogFolder("", "").Status, aircraft::CmnLogFolderResult::NoMainFolder);
}

// The head of a machine registry file as Wine writes it, with its 64-bit marker; tests append
// their keys after it. Inside the registry text every backslash is doubled, hence four in the C++
// source.
const char* const kSystemRegHead =
    "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

// The installation in C:\Program Files\エアクラフト 97, as an installer run under Wine leaves it.
struct WinePrefixCase {
    // Labels the case in failure output.
    const char* what;
    // An empty string means that registry file is not written.
    std::string systemReg, userReg;
    std::string linkFile, link;  // a .lnk below the prefix, when not empty
};

// FindAirCraftFolderInPrefix is checked on registry and shortcut data shaped as Wine leaves them,
// with an installation folder whose name is not ASCII. The first case reaches the executable
// through the ProgID's class id, with both under Wow6432Node. The second goes through the Programs
// folder named in user.reg and the shortcut placed there, whose path is spelled only by its item
// ids.
TEST(LocalPaths, SearchFindsWhatWineWrites) {
    const std::string clsid = "{0D0A0000-1111-2222-3333-444455556666}";
    // A 32-bit installer in a 64-bit prefix: the ProgID too lives in the 32-bit view.
    const std::string wow =
        std::string(kSystemRegHead) +
        "[Software\\\\Classes\\\\Wow6432Node\\\\AirCraft.Application] "
        "1700000000\n#time=1da0b0c0d0e0f00\n@=\"AirCraft Application\"\n\n"
        "[Software\\\\Classes\\\\Wow6432Node\\\\AirCraft.Application\\\\Clsid] "
        "1700000000\n#time=1da0b0c0d0e0f00\n@=\"" +
        clsid +
        "\"\n\n"
        "[Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\" +
        clsid +
        "\\\\LocalServer32] 1700000000\n#time=1da0b0c0d0e0f00\n"
        R"(@="C:\\Program Files\\\x30a8\x30a2\x30af\x30e9\x30d5\x30c8 97\\AirCraft.exe /Automation")"
        "\n";
    // A shortcut saved under a locale whose code page lacks katakana.
    const std::string shellFolders =
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
        "#arch=win64\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] "
        "1700000000\n#time=1da0b0c0d0e0f00\n"
        R"("Programs"="C:\\users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs")"
        "\n";
    const std::string link = aircraft_test::WriteLink(
        aircraft_test::WineLink(u"C:\\Program Files\\エアクラフト 97\\AirCraft.exe"));
    const WinePrefixCase cases[] = {
        {"32-bit ProgID and class id", wow, "", "", ""},
        {"shortcut without Unicode link info", "", shellFolders,
         "drive_c/users/u/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/AirCraft "
         "97/AirCraft 97.lnk",
         link},
    };
    // Each case builds a fresh prefix, so the routes cannot see each other's files.
    for (const WinePrefixCase& c : cases) {
        TempFolder t;
        const std::string prefix = t.Path() + "prefix/";
        t.File("prefix/drive_c/Program Files/エアクラフト 97/Global.Dat",
               aircraft_test::GlobalDat("C:\\Program Files\\AC97\\LOG"));
        t.File("prefix/drive_c/Program Files/エアクラフト 97/AirCraft.exe");
        t.Link("../drive_c", "prefix/dosdevices/c:");
        if (!c.systemReg.empty()) t.File("prefix/system.reg", c.systemReg);
        if (!c.userReg.empty()) t.File("prefix/user.reg", c.userReg);
        if (!c.linkFile.empty()) t.File("prefix/" + c.linkFile, c.link);
        EXPECT_EQ(aircraft::FindAirCraftFolderInPrefix(prefix),
                  prefix + "drive_c/Program Files/エアクラフト 97/")
            << c.what;
    }
}

TEST(LocalPaths, SearchInAPrefix) {
    {
        // Route 1, in the 32-bit view of a 64-bit prefix.
        TempFolder t;
        MakePrefix(t);
        t.File("prefix/system.reg", std::string(kSystemRegHead) +
                                        "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] "
                                        "1700000000\n#time=1\n@=\"{AC}\"\n\n"
                                        "[Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\{AC}"
                                        "\\\\LocalServer32] 1700000000\n"
                                        "@=\"C:\\\\PROGRA~1\\\\..\\\\Program "
                                        "Files\\\\ac97\\\\AIRCRAFT.EXE /Automation\"\n");
        EXPECT_EQ(aircraft::FindAirCraftFolderInPrefix(t.Path() + "prefix/"),
                  t.Path() + "prefix/drive_c/Program Files/AC97/");
    }
    {
        // Route 2: the install log on the prefix's drive.
        TempFolder t;
        MakePrefix(t);
        t.File("prefix/system.reg", std::string(kSystemRegHead) +
                                        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uni"
                                        "nstall\\\\AirCraft 97] 1\n"
                                        "\"UninstallString\"=\"C:\\\\WINDOWS\\\\unvise.exe /U "
                                        "C:\\\\Program Files\\\\AC97\\\\INSTALL.LOG\"\n");
        t.File("prefix/drive_c/Program Files/AC97/install.log",
               "[files]\r\nFile0=C:\\Program Files\\AC97\\README.TXT\r\n0=C:\\Program "
               "Files\\AC97\\AirCraft.exe\r\n");
        EXPECT_EQ(aircraft::FindAirCraftFolderInPrefix(t.Path() + "prefix/"),
                  t.Path() + "prefix/drive_c/Program Files/AC97/");
        // With the log gone, the search throws EFileOpenError rather than giving up silently.
        std::remove((t.Path() + "prefix/drive_c/Program Files/AC97/install.log").c_str());
        EXPECT_THROW(aircraft::FindAirCraftFolderInPrefix(t.Path() + "prefix/"),
                     aircraft::EFileOpenError);
    }
    {
        // Route 3: the start-menu shortcut, its Unicode long path used.
        TempFolder t;
        MakePrefix(t);
        t.File(
            "prefix/user.reg",
            "WINE REGISTRY Version 2\n\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n"
            "\"Programs\"=\"C:\\\\users\\\\u\\\\Start Menu\\\\Programs\"\n");
        // The ANSI base holds short names; the expected result shows that the Unicode long path is
        // the one followed.
        aircraft_test::LinkFields link;
        link.base = "C:\\PROGRA~1\\AC97\\AIRCRAFT.EXE";
        link.unicodeBase = u"C:\\Program Files\\AC97\\AirCraft.exe";
        t.File("prefix/drive_c/users/u/Start Menu/Programs/AirCraft 97/AirCraft 97.lnk",
               aircraft_test::WriteLink(link));
        EXPECT_EQ(aircraft::FindAirCraftFolderInPrefix(t.Path() + "prefix/"),
                  t.Path() + "prefix/drive_c/Program Files/AC97/");
    }
    {
        // A registration whose folder is gone still gives its folder.
        TempFolder t;
        MakePrefix(t);
        t.File("prefix/system.reg",
               std::string(kSystemRegHead) +
                   "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n@=\"{AC}\"\n"
                   "[Software\\\\Classes\\\\CLSID\\\\{AC}\\\\LocalServer32] "
                   "1\n@=\"C:\\\\GONE\\\\AIRCRAFT.EXE\"\n");
        // The folder named by the registration is returned even though it is absent; what fails
        // afterwards is finding Global.Dat.
        const std::string main = aircraft::FindAirCraftFolderInPrefix(t.Path() + "prefix/");
        EXPECT_EQ(main, t.Path() + "prefix/drive_c/GONE/");
        EXPECT_EQ(aircraft::GetCmnLogFolder(main, t.Path() + "prefix/").Status,
                  aircraft::CmnLogFolderResult::NoGlobalDat);
    }
    TempFolder empty;
    // A folder with no registry files or shortcut gives an empty string.
    EXPECT_EQ(aircraft::FindAirCraftFolderInPrefix(empty.Path()), "");
}

// A prefix without the drive a found path names: the search says which drive is missing rather
// than handing on a folder that cannot exist (whose Global.Dat would then be "missing").
TEST(LocalPaths, SearchOnADriveThePrefixLacks) {
    // Every combination of a broken or missing C: with each of the three routes must throw
    // ENoDriveError naming C, with the prefix as the display path, instead of returning a folder
    // on the missing drive.
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> drive;  // makes (or not) dosdevices/c:
    };
    const Case cases[] = {
        {"no c:", [](const TempFolder&) {}},
        {"c: dangling", [](const TempFolder& t) { t.Link("../gone", "prefix/dosdevices/c:"); }},
        {"c: a loop", [](const TempFolder& t) { t.Link("c:", "prefix/dosdevices/c:"); }},
        {"c: a file", [](const TempFolder& t) { t.File("prefix/dosdevices/c:", "x"); }},
    };
    const std::string serverReg = std::string(kSystemRegHead) +
                                  "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n"
                                  "@=\"{AC}\"\n"
                                  "[Software\\\\Classes\\\\CLSID\\\\{AC}\\\\LocalServer32] 1\n"
                                  "@=\"C:\\\\AC97\\\\AIRCRAFT.EXE\"\n";
    const std::string uninstallReg = std::string(kSystemRegHead) +
                                     "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uni"
                                     "nstall\\\\AirCraft 97] 1\n"
                                     "\"UninstallString\"=\"C:\\\\WINDOWS\\\\unvise.exe /U "
                                     "C:\\\\AC97\\\\INSTALL.LOG\"\n";
    const std::string shortcutReg =
        "WINE REGISTRY Version 2\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n"
        "\"Programs\"=\"C:\\\\users\\\\u\\\\Programs\"\n";
    for (const Case& c : cases) {
        // The registry texts are walked by pointer so the shortcut route can be recognised by its
        // address and written to user.reg, while the others go to system.reg.
        for (const std::string* reg : {&serverReg, &uninstallReg, &shortcutReg}) {
            TempFolder t;
            t.Folder("prefix/dosdevices");
            t.File("prefix/drive_c/AC97/Global.Dat", aircraft_test::GlobalDat("C:\\AC97\\LOG"));
            t.File(reg == &shortcutReg ? "prefix/user.reg" : "prefix/system.reg", *reg);
            c.drive(t);
            const std::string prefix = t.Path() + "prefix/";
            try {
                const std::string found = aircraft::FindAirCraftFolderInPrefix(prefix);
                // Reached only when no exception was thrown.
                ADD_FAILURE() << c.what << ": found " << found;
            } catch (const aircraft::ENoDriveError& e) {
                EXPECT_EQ(e.Drive, 'C') << c.what;
                EXPECT_EQ(e.Message(),
                          J("ドライブ C: がWineプレフィックス ") + prefix + J(" にありません"))
                    << c.what;
                EXPECT_EQ(e.DisplayPath, prefix) << c.what;
            }
        }
    }
    // Another letter is named as such, and a drive that is there is no failure: the folder is
    // handed on even when it is gone, and then Global.Dat is what is missing.
    TempFolder t;
    t.Folder("prefix/drive_c");
    t.Link("../drive_c", "prefix/dosdevices/c:");
    // The lower-case d: in this command is reported as D: in the message below.
    t.File("prefix/system.reg", std::string(kSystemRegHead) +
                                    "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n"
                                    "@=\"{AC}\"\n"
                                    "[Software\\\\Classes\\\\CLSID\\\\{AC}\\\\LocalServer32] 1\n"
                                    "@=\"d:\\\\AC97\\\\AIRCRAFT.EXE\"\n");
    const std::string prefix = t.Path() + "prefix/";
    try {
        aircraft::FindAirCraftFolderInPrefix(prefix);
        ADD_FAILURE() << "no failure for d:";
    } catch (const aircraft::ENoDriveError& e) {
        EXPECT_EQ(e.Message(),
                  J("ドライブ D: がWineプレフィックス ") + prefix + J(" にありません"));
    }
    // The link is named with a capital letter, yet the drive is found. The result is spelled
    // behind the link as drive_c/AC97/, although that folder was never created.
    t.Link("../drive_c", "prefix/dosdevices/D:");
    EXPECT_EQ(aircraft::FindAirCraftFolderInPrefix(prefix), prefix + "drive_c/AC97/");
}

}  // namespace
