// Velk.INI: loading with defaults and drops, saving into the existing text, the position
// corrections, where the file lives, and a save that fails leaving the old file whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "app/app_texts.h"
#include "app/settings.h"
#include "app_test_util.h"
#include "engine/errors.h"
#include "engine/texts.h"
#include "files/refusal.h"
#include "sjis/error.h"
#include "file_size_limit.h"

namespace {

using app::MainSettings;
using app::SettingsEnvironment;
using app_test::J;
using app_test::ReadFile;
using app_test::TempFolder;
using app_test::WriteFile;

// A machine where the given paths are files and folders, and where two paths name the same
// file when they are equal after upper-casing ASCII letters (a stand-in identity).
SettingsEnvironment FakeEnvironment(std::set<std::string> files, std::set<std::string> folders) {
    SettingsEnvironment env;
    env.FileExists = [files](const std::string& p) { return files.count(p) > 0; };
    env.FolderExists = [folders](const std::string& p) { return folders.count(p) > 0; };
    // Both paths are upper-cased byte by byte and then compared, so "/LOGS/B.LOG" and
    // "/logs/b.log" count as one file. Each byte goes through unsigned char before toupper, so
    // bytes above 127 are never passed as negative values.
    env.SameFile = [](const std::string& a, const std::string& b) {
        std::string x = a, y = b;
        for (char& c : x) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : y) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return x == y;
    };
    // Today is fixed, so the default DateTo can be checked against the literal 2026/12/13 in
    // AllDefaults and the tests below.
    env.Today = [] { return std::string("2026/12/13"); };
    return env;
}

// Checks every field that LoadSettings fills with a default. WindowWidth and WindowHeight are left
// out, so a file that sets only sizes would still pass.
bool AllDefaults(const MainSettings& s) {
    return s.WindowTop == 0 && s.WindowLeft == 0 && s.AirCraftFolder.empty() &&
           s.LogFiles.empty() && s.QuotePattern == app::DefaultQuotePattern() &&
           s.DateFrom == "1987/04/01" && s.DateTo == "2026/12/13" && s.NumberFrom == "00001" &&
           s.NumberTo == "65000";
}

// Writes the text as Velk.INI in a fresh temporary folder and loads it. The settings come back by
// value, so nothing the caller reads depends on that folder.
MainSettings LoadText(const std::string& ini, const SettingsEnvironment& env) {
    TempFolder dir;
    WriteFile(dir / "Velk.INI", ini);
    return app::LoadSettings(dir / "Velk.INI", env);
}

TEST(LoadSettings, AMissingFileGivesEveryDefault) {
    TempFolder dir;
    // With no file at all, each field takes its default. DateTo is the environment's Today rather
    // than a fixed date.
    const MainSettings s = app::LoadSettings(dir / "Velk.INI", FakeEnvironment({}, {}));
    EXPECT_EQ(s.WindowTop, 0);
    EXPECT_EQ(s.WindowLeft, 0);
    EXPECT_EQ(s.AirCraftFolder, "");
    EXPECT_TRUE(s.LogFiles.empty());
    EXPECT_EQ(s.QuotePattern, app::DefaultQuotePattern());
    // The default pattern spelled out: optional ASCII or full-width spaces, then one of the listed
    // ASCII or full-width quote marks, then the rest of the line. J converts it to the form the
    // settings hold.
    EXPECT_EQ(s.QuotePattern, J("^[ 　]*[>|＞｜》〉≫].*$"));
    EXPECT_EQ(s.DateFrom, "1987/04/01");
    EXPECT_EQ(s.DateTo, "2026/12/13");
    EXPECT_EQ(s.NumberFrom, "00001");
    EXPECT_EQ(s.NumberTo, "65000");
}

// A key that is present but empty falls back to its default just as a missing key does, for QUOTE
// and for both keys of DATE and NUMBER.
TEST(LoadSettings, EmptyValuesTakeTheDefaultsToo) {
    const MainSettings s =
        LoadText("[ENV]\r\nQUOTE=\r\n[DATE]\r\nFROM=\r\nTO=\r\n[NUMBER]\r\nFROM=\r\nTO=\r\n",
                 FakeEnvironment({}, {}));
    EXPECT_EQ(s.QuotePattern, app::DefaultQuotePattern());
    EXPECT_EQ(s.DateFrom, "1987/04/01");
    EXPECT_EQ(s.DateTo, "2026/12/13");
    EXPECT_EQ(s.NumberFrom, "00001");
    EXPECT_EQ(s.NumberTo, "65000");
}

// Each text is written to TOP and LEFT alike. A 0x or 0X prefix reads up to 32 bits and stores
// them as int32, so 0xFFFFFFFF gives -1, while 0x1FFFFFFFF gives 0 instead of wrapping. A decimal
// value may carry one sign, and leading zeros stay decimal, so 010 gives 10. A space, a trailing
// letter, a signed hex value or 2147483648 (one past INT32_MAX) all give 0.
TEST(LoadSettings, PositionsReadAsHexOrSignedDecimal) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0x20", 32},
        {"0X1f", 31},
        {"0xFFFFFFFF", -1},
        {"0x7fffffff", 2147483647},
        {"0x1FFFFFFFF", 0},
        {"0xG1", 0},
        {"0x", 0},
        {"-3", -3},
        {"+7", 7},
        {"010", 10},
        {"5000", 5000},
        {"12x", 0},
        {" 12", 0},
        {"abc", 0},
        {"", 0},
        {"-0x20", 0},
        {"2147483648", 0},
    };
    // Every case loads its own file, so a bad value in one case cannot leak into the next.
    for (const Case& c : cases) {
        const MainSettings s =
            LoadText(std::string("[POS]\r\nTOP=") + c.text + "\r\nLEFT=" + c.text + "\r\n",
                     FakeEnvironment({}, {}));
        // Streaming c.text names the failing input in the test output.
        EXPECT_EQ(s.WindowTop, c.value) << c.text;
        EXPECT_EQ(s.WindowLeft, c.value) << c.text;
    }
}

// WIDTH and HEIGHT read as the position does; a size below 0 is no size, nor is a missing key.
TEST(LoadSettings, SizesReadAsPositionsAndNeverBelowZero) {
    // A missing key gives 0. Section and key names match without regard to case ([pos], width).
    // The value -5 becomes 0. 0xFFFFFFFF reads as -1 and so also ends as 0, while INT32_MAX is
    // kept.
    struct Case {
        const char* ini;
        int32_t width, height;
    } cases[] = {
        {"[POS]\r\nTOP=1\r\nLEFT=2\r\n", 0, 0},
        {"[POS]\r\nWIDTH=800\r\nHEIGHT=0x200\r\n", 800, 512},
        {"[pos]\r\nwidth=-5\r\nheight=abc\r\n", 0, 0},
        {"[POS]\r\nWIDTH=0xFFFFFFFF\r\nHEIGHT=2147483647\r\n", 0, 2147483647},
    };
    for (const Case& c : cases) {
        const MainSettings s = LoadText(c.ini, FakeEnvironment({}, {}));
        EXPECT_EQ(s.WindowWidth, c.width) << c.ini;
        EXPECT_EQ(s.WindowHeight, c.height) << c.ini;
    }
}

// The trace: AC97 names a folder that does not exist, so it is emptied. LOGFILE01 is kept.
// LOGFILE02's file is missing. LOGFILE03 exists but is the same file as 01 under SameFile, so it
// is a repeat. LOGFILE04 is empty. 05 and 10 are kept in key order. LOGFILE11 is ignored although
// its file exists, since only the numbers up to 10 are read.
TEST(LoadSettings, FoldersAndFilesThatAreGoneOrRepeatedAreDropped) {
    const MainSettings s = LoadText(
        "[ENV]\r\n"
        "AC97=/gone/\r\n"
        "LOGFILE01=/logs/b.log\r\n"
        "LOGFILE02=/logs/missing.log\r\n"
        "LOGFILE03=/LOGS/B.LOG\r\n"
        "LOGFILE04=\r\n"
        "LOGFILE05=/logs/a.log\r\n"
        "LOGFILE10=/logs/c.log\r\n"
        "LOGFILE11=/logs/d.log\r\n",
        FakeEnvironment({"/logs/a.log", "/logs/b.log", "/LOGS/B.LOG", "/logs/c.log", "/logs/d.log"},
                        {"/ac97/"}));
    EXPECT_EQ(s.AirCraftFolder, "");
    EXPECT_EQ(s.LogFiles, (std::vector<std::string>{"/logs/b.log", "/logs/a.log", "/logs/c.log"}));

    // A folder that exists is kept exactly as written, trailing slash included.
    const MainSettings kept = LoadText("[ENV]\r\nAC97=/ac97/\r\n", FakeEnvironment({}, {"/ac97/"}));
    EXPECT_EQ(kept.AirCraftFolder, "/ac97/");
}

// Values thousands of bytes long must come back without being cut. The long path is listed in
// FileExists so that loading does not drop it as gone.
TEST(LoadSettings, LongValuesReloadWhole) {
    TempFolder dir;
    MainSettings s = app::LoadSettings(dir / "Velk.INI", FakeEnvironment({}, {}));
    s.QuotePattern = "^(" + std::string(3000, 'a') + ")" + J("＞");
    const std::string longPath = "/" + std::string(2000, 'p') + ".log";
    s.LogFiles = {longPath};
    app::SaveSettings(dir / "Velk.INI", s);
    const MainSettings back = app::LoadSettings(dir / "Velk.INI", FakeEnvironment({longPath}, {}));
    EXPECT_EQ(back.QuotePattern, s.QuotePattern);
    EXPECT_EQ(back.LogFiles, s.LogFiles);
}

// Whatever stands under the name, the start goes on at once with the defaults: a FIFO does not
// hang it, a link to /dev/zero does not eat memory, a folder does not half-load it.
TEST(LoadSettings, AnythingButASmallRegularFileGivesTheDefaultsAtOnce) {
    // dir holds the odd targets owned by the test user. shared is a second folder where another
    // user can plant files.
    TempFolder dir, shared;
    const std::string settings = "[POS]\r\nTOP=7\r\n[NUMBER]\r\nTO=00007\r\n";
    // Reading a FIFO would block until some writer opens it, so it must be refused before any
    // read.
    ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0666), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero.ini").c_str()), 0);
    std::filesystem::create_directory(dir / "folder.ini");
    // huge is one byte past 1 << 20, and capped below is exactly 1 << 20. The ';' padding follows
    // the keys, and the capped case shows it leaves them readable.
    WriteFile(dir / "huge.ini", settings + std::string((1 << 20) + 1 - settings.size(), ';'));
    WriteFile(dir / "capped.ini", settings + std::string((1 << 20) - settings.size(), ';'));
    WriteFile(dir / "mine.ini", settings);
    std::vector<std::string> paths = {dir / "fifo.ini", dir / "zero.ini", dir / "folder.ini",
                                      dir / "huge.ini"};
    // An empty reason means a second user can be used. Otherwise the planted-link cases are left
    // out, and the skip is reported only after the other cases have run.
    const std::string why = app_test::SecondUserUnavailable();
    if (why.empty()) {
        // Mode 01777 lets the other user create entries in shared, while the sticky bit keeps each
        // entry owned by whoever made it.
        chmod(shared.Path().c_str(), 01777);
        // As the other user: their own regular file, plus a link named Velk.INI that points at the
        // test user's mine.ini. mine.ini loads normally by itself, so a default result through the
        // link shows that the link's owner is what counts.
        ASSERT_TRUE(app_test::AsNobody([&] {
            WriteFile(shared / "theirs.ini", settings);
            return symlink((dir / "mine.ini").c_str(), (shared / "Velk.INI").c_str()) == 0;
        }));
        paths.push_back(shared / "Velk.INI");
        paths.push_back(shared / "theirs.ini");  // another user's file is no settings file
    }
    // InChild runs each load apart from the test process under a five-second limit. A hang or
    // runaway read then fails only that path instead of stalling the whole run.
    for (const std::string& path : paths) {
        EXPECT_TRUE(app_test::InChild(
            [&] { return AllDefaults(app::LoadSettings(path, FakeEnvironment({}, {}))); },
            std::chrono::seconds(5)))
            << path;
    }
    // Up to the cap it is a settings file.
    const MainSettings capped = app::LoadSettings(dir / "capped.ini", FakeEnvironment({}, {}));
    EXPECT_EQ(capped.WindowTop, 7);
    EXPECT_EQ(capped.NumberTo, "00007");
    if (!why.empty()) GTEST_SKIP() << why << ": the planted link was not tried";
}

// Every field differs from its default. LEFT is negative so that signed writing is checked. Two
// log files leave LOGFILE03 to LOGFILE10 to be written empty.
MainSettings Sample() {
    MainSettings s;
    s.WindowTop = 120;
    s.WindowLeft = -3;
    s.WindowWidth = 800;
    s.WindowHeight = 500;
    s.AirCraftFolder = "/ac97/";
    s.QuotePattern = "^[;#]";
    s.LogFiles = {"/l/1.log", "/l/2.log"};
    s.DateFrom = "1998/04/01";
    s.DateTo = "1998/04/30";
    s.NumberFrom = "00101";
    s.NumberTo = "00200";
    return s;
}

// A new file gets the sections POS, ENV, DATE and NUMBER in that order with CRLF line ends. All
// ten LOGFILE keys are written with two-digit numbers, the unused ones empty.
TEST(SaveSettings, AFreshFileHoldsEveryKeyInItsOrder) {
    TempFolder dir;
    app::SaveSettings(dir / "Velk.INI", Sample());
    EXPECT_EQ(ReadFile(dir / "Velk.INI"),
              "[POS]\r\nTOP=120\r\nLEFT=-3\r\nWIDTH=800\r\nHEIGHT=500\r\n"
              "[ENV]\r\nAC97=/ac97/\r\nQUOTE=^[;#]\r\n"
              "LOGFILE01=/l/1.log\r\nLOGFILE02=/l/2.log\r\nLOGFILE03=\r\nLOGFILE04=\r\n"
              "LOGFILE05=\r\nLOGFILE06=\r\nLOGFILE07=\r\nLOGFILE08=\r\nLOGFILE09=\r\n"
              "LOGFILE10=\r\n"
              "[DATE]\r\nFROM=1998/04/01\r\nTO=1998/04/30\r\n"
              "[NUMBER]\r\nFROM=00101\r\nTO=00200\r\n");
}

// The trace: LF line ends become CRLF. The comment line, the [env] spelling and the unknown EXTRA
// key all stay. logfile10 is rewritten where it stood, under the upper-case name. Keys the file
// lacked are added at the end of their section. POS keeps its place after ENV, and the missing
// DATE and NUMBER sections are appended.
TEST(SaveSettings, AnExistingFileKeepsItsOtherLinesAndLosesOldPaths) {
    TempFolder dir;
    WriteFile(dir / "Velk.INI",
              "; mine\n[env]\nlogfile10=/old/path.log\nEXTRA=keep me\n[POS]\nTOP=1\n");
    MainSettings s = Sample();
    s.LogFiles.clear();
    // Twelve entries for ten slots: /l/11.log and /l/12.log are not written anywhere.
    for (int i = 1; i <= 12; ++i) s.LogFiles.push_back("/l/" + std::to_string(i) + ".log");
    app::SaveSettings(dir / "Velk.INI", s);
    EXPECT_EQ(ReadFile(dir / "Velk.INI"),
              "; mine\r\n[env]\r\nLOGFILE10=/l/10.log\r\nEXTRA=keep me\r\nAC97=/ac97/\r\n"
              "QUOTE=^[;#]\r\n"
              "LOGFILE01=/l/1.log\r\nLOGFILE02=/l/2.log\r\nLOGFILE03=/l/3.log\r\n"
              "LOGFILE04=/l/4.log\r\nLOGFILE05=/l/5.log\r\nLOGFILE06=/l/6.log\r\n"
              "LOGFILE07=/l/7.log\r\nLOGFILE08=/l/8.log\r\nLOGFILE09=/l/9.log\r\n"
              "[POS]\r\nTOP=120\r\nLEFT=-3\r\nWIDTH=800\r\nHEIGHT=500\r\n"
              "[DATE]\r\nFROM=1998/04/01\r\nTO=1998/04/30\r\n"
              "[NUMBER]\r\nFROM=00101\r\nTO=00200\r\n");

    // Nine entries: LOGFILE10 is emptied.
    s.LogFiles.resize(9);
    // Saving nine entries must empty LOGFILE10 rather than leave the earlier /l/10.log there.
    app::SaveSettings(dir / "Velk.INI", s);
    EXPECT_NE(ReadFile(dir / "Velk.INI").find("LOGFILE10=\r\n"), std::string::npos);
}

// The environment lists both log files and the AC97 folder, so loading drops nothing. The pattern
// with non-ASCII bytes has to come back byte for byte.
TEST(SaveSettings, WhatIsSavedLoadsBack) {
    TempFolder dir;
    MainSettings s = Sample();
    s.QuotePattern = J("^[ 　]*[>|＞｜》〉≫].*$");
    s.LogFiles = {"/l/1.log", "/l/2.log"};
    app::SaveSettings(dir / "Velk.INI", s);
    const MainSettings back =
        app::LoadSettings(dir / "Velk.INI", FakeEnvironment({"/l/1.log", "/l/2.log"}, {"/ac97/"}));
    EXPECT_EQ(back.WindowTop, s.WindowTop);
    EXPECT_EQ(back.WindowLeft, s.WindowLeft);
    EXPECT_EQ(back.WindowWidth, s.WindowWidth);
    EXPECT_EQ(back.WindowHeight, s.WindowHeight);
    EXPECT_EQ(back.AirCraftFolder, s.AirCraftFolder);
    EXPECT_EQ(back.LogFiles, s.LogFiles);
    EXPECT_EQ(back.QuotePattern, s.QuotePattern);
    EXPECT_EQ(back.DateFrom, s.DateFrom);
    EXPECT_EQ(back.DateTo, s.DateTo);
    EXPECT_EQ(back.NumberFrom, s.NumberFrom);
    EXPECT_EQ(back.NumberTo, s.NumberTo);
}

// A CR or LF inside a value would split it into another line on reload. Such a value is written
// empty instead. LOGFILE01 keeps its slot, LOGFILE02 is not moved up, and no part of the bad value
// reaches the file.
TEST(SaveSettings, AValueWithALineEndIsWrittenEmpty) {
    TempFolder dir;
    MainSettings s = Sample();
    s.LogFiles = {"/l/odd\nname.log", "/l/2.log"};
    s.AirCraftFolder = "/a\r/";
    app::SaveSettings(dir / "Velk.INI", s);
    const std::string bytes = ReadFile(dir / "Velk.INI");
    EXPECT_NE(bytes.find("AC97=\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("LOGFILE01=\r\nLOGFILE02=/l/2.log\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("name.log"), std::string::npos);
}

// The program folder does not exist, so LocateSettings falls back to config plus velk/Velk.INI.
// The save must then create the velk folder before it writes the file.
TEST(SaveSettings, CreatesTheMissingFolderOfTheConfigForm) {
    TempFolder dir;
    const std::string path = app::LocateSettings(dir / "no-such-exe-folder", dir / "config").Path;
    EXPECT_EQ(path, dir / "config/velk/Velk.INI");
    app::SaveSettings(path, Sample());
    EXPECT_EQ(ReadFile(path).substr(0, 7), "[POS]\r\n");
}

// The expected refusal text: the application's CannotWrite message with the full path substituted
// in.
std::string CannotWrite(const std::string& path) {
    return engine::text::Substitute(app::text::CannotWrite(), path);
}

// A regular file stands where a folder is needed, so the file can never be created.
TEST(SaveSettings, ARefusedWriteNamesTheFullPath) {
    TempFolder dir;
    WriteFile(dir / "plain", "not a folder");
    const std::string path = dir / "plain/Velk.INI";
    try {
        app::SaveSettings(path, Sample());
        FAIL() << "no error";
    } catch (const EVelkError& e) {
        EXPECT_EQ(e.Message(), CannotWrite(path));
    }

    // A relative path is named in full.
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());
    try {
        // plain/x does not exist, so resolving the path on disk would fail. The message must still
        // show the path cleaned by its text alone, as dir/plain/Velk.INI.
        app::SaveSettings("plain/x/../Velk.INI", Sample());
        // ADD_FAILURE rather than FAIL, so the working folder is restored even when no error
        // comes.
        ADD_FAILURE() << "no error";
    } catch (const EVelkError& e) {
        EXPECT_EQ(e.Message(), CannotWrite(dir / "plain/Velk.INI"));
    }
    std::filesystem::current_path(cwd);
    // The file that blocked the path is left unchanged.
    EXPECT_EQ(ReadFile(dir / "plain"), "not a folder");
}

// At exit, a target that is not a regular file, a read-only file, one too big to be a settings
// file (its other lines would be lost), or a link another user planted is refused with the
// message, and nothing under the name or behind it changes.
TEST(SaveSettings, RefusesWhatItMayNotReplaceAndChangesNothing) {
    // victim lives outside dir, so a change made by writing through the planted link would show in
    // its content.
    TempFolder dir, elsewhere;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    std::filesystem::create_directory(dir / "folder");
    // Making a character device needs privilege. device records whether it worked, and the null
    // cases run only then.
    const bool device = mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_EQ(symlink((dir / "null").c_str(), (dir / "to-null").c_str()), 0);
    WriteFile(dir / "readonly", "[POS]\r\nTOP=1\r\n");
    chmod((dir / "readonly").c_str(), 0444);
    // One byte over 1 << 20. Replacing this file would lose its other lines, because the load cap
    // would never read them.
    WriteFile(dir / "huge", std::string((1 << 20) + 1, ';'));
    const std::string victim = elsewhere / "notes.txt";
    WriteFile(victim, "mine\n");
    std::vector<std::string> names = {"fifo", "folder", "readonly", "huge"};
    if (device) {
        names.push_back("null");
        names.push_back("to-null");
    }
    const bool secondUser = app_test::SecondUserUnavailable().empty();
    if (secondUser) {
        // Mode 01777 lets the other user create entries in dir while keeping their ownership.
        chmod(dir.Path().c_str(), 01777);
        // As the other user: a set-user-ID file with mode 04777, which the test user could write,
        // and a link to victim. Both must be refused because of who owns them, not because of
        // their mode.
        ASSERT_TRUE(app_test::AsNobody([&] {
            WriteFile(dir / "theirs", "[POS]\r\n");
            return chmod((dir / "theirs").c_str(), 04777) == 0 &&
                   symlink(victim.c_str(), (dir / "planted").c_str()) == 0;
        }));
        names.push_back("planted");
        names.push_back("theirs");
    }
    // Uses lstat, so each entry's mode, inode and size are those of the entry itself rather than a
    // link's target. A new inode shows a replacement and a new mode shows a chmod. The contents of
    // victim and readonly show any write made through a name.
    const auto state = [&] {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            struct stat st;
            lstat(e.path().c_str(), &st);
            all += e.path().filename().string() + ":" + std::to_string(st.st_mode) + ":" +
                   std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + "\n";
        }
        return all + ReadFile(victim) + ReadFile(dir / "readonly");
    };
    const std::string before = state();
    // Each name gets its own save, and each must fail with the full path in the message.
    for (const std::string& name : names) {
        try {
            app::SaveSettings(dir / name, Sample());
            ADD_FAILURE() << name << ": no error";
        } catch (const EVelkError& e) {
            EXPECT_EQ(e.Message(), CannotWrite(dir / name)) << name;
        }
    }
    // The whole snapshot must match, so no refusal left any trace behind.
    EXPECT_EQ(state(), before);
    // The skip comes last, so the cases that did run still count.
    if (!device || !secondUser)
        GTEST_SKIP() << "without root: the device and planted-link cases were not run";
}

// A Velk.INI beside the program in a folder that takes no new file: read there, written back
// there in place while the user may write it, refused with the message once it is read-only.
TEST(LocateSettings, AVelkIniBesideTheProgramStaysThereInAReadOnlyFolder) {
    // This test needs a second user, who owns neither folder.
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder exe, home;
    // Mode 0755 keeps nobody from creating files beside the program. Mode 0777 on home lets them
    // create the config folder, so the final check proves LocateSettings did not choose it.
    chmod(exe.Path().c_str(), 0755);
    chmod(home.Path().c_str(), 0777);
    const std::string ini = exe / "Velk.INI";
    WriteFile(ini, "[POS]\r\nTOP=9\r\n");
    // Mode 0666 makes the file writable by nobody. Since the folder takes no new file, the save
    // can only rewrite the existing file where it is.
    chmod(ini.c_str(), 0666);
    // As nobody, the INI beside the program is chosen and read (TOP=9), and then saved with
    // TOP=21.
    EXPECT_TRUE(app_test::AsNobody([&] {
        const std::string path = app::LocateSettings(exe.Path(), home / "config").Path;
        if (path != ini || app::LoadSettings(path, FakeEnvironment({}, {})).WindowTop != 9)
            return false;
        MainSettings s = Sample();
        s.WindowTop = 21;
        app::SaveSettings(path, s);
        return true;
    }));
    // Read back as the test user, the value 21 proves the save reached this very file.
    EXPECT_EQ(app::LoadSettings(ini, FakeEnvironment({}, {})).WindowTop, 21);

    chmod(ini.c_str(), 0644);  // now read-only for nobody
    // Returns true only when the save throws with the message naming the INI. A save that goes
    // through falls to return false.
    EXPECT_TRUE(app_test::AsNobody([&] {
        try {
            app::SaveSettings(app::LocateSettings(exe.Path(), home / "config").Path, Sample());
        } catch (const EVelkError& e) {
            return e.Message() == CannotWrite(ini);
        }
        return false;
    }));
    // The refused save left the earlier content in place.
    EXPECT_EQ(app::LoadSettings(ini, FakeEnvironment({}, {})).WindowTop, 21);
    EXPECT_FALSE(std::filesystem::exists(home / "config")) << "~/.config was not used";
}


// The first save is made without any limit. The larger save of a 4096-byte pattern is expected to
// fail inside the FileSizeLimit(1024) block.
TEST(SaveSettings, AFullDiskLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string path = dir / "Velk.INI";
    app::SaveSettings(path, Sample());
    const std::string before = ReadFile(path);

    MainSettings bigger = Sample();
    bigger.QuotePattern = std::string(4096, 'q');
    {
        FileSizeLimit limit(1024);
        try {
            app::SaveSettings(path, bigger);
            ADD_FAILURE() << "no error";
        } catch (const EVelkError& e) {
            EXPECT_EQ(e.Message(), CannotWrite(path));
        }
    }
    // The old content must survive the failed write byte for byte.
    EXPECT_EQ(ReadFile(path), before);
    // And the half-written new file is gone.
    size_t entries = 0;
    // Only Velk.INI may remain in the folder, so no partly written file is left beside it.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// The screen is 1024 by 768 and the window 632 wide, so LEFT may go up to 1024 - 632 = 392. Both
// bounds are inclusive: 768 and 392 stay, 769 and 393 become 50. A negative value also becomes 50.
// Each coordinate is corrected on its own, as {-5000, 5000} shows.
TEST(CorrectWindowPosition, TheFourCorrectionsInTheirOrder) {
    struct Case {
        int32_t top, left, wantTop, wantLeft;
    } cases[] = {
        {0, 0, 0, 0},       {5000, 10, 50, 10}, {768, 10, 768, 10},
        {769, 10, 50, 10},  {-1, 10, 50, 10},   {10, -3, 10, 50},
        {10, 392, 10, 392}, {10, 393, 10, 50},  {-5000, 5000, 50, 50},
    };
    for (const Case& c : cases) {
        int32_t top = c.top, left = c.left;
        app::CorrectWindowPosition(top, left, 1024, 768, 632);
        EXPECT_EQ(top, c.wantTop) << c.top << "," << c.left;
        EXPECT_EQ(left, c.wantLeft) << c.top << "," << c.left;
    }
    // The left is tested against the screen width less the window's: on a screen narrower than
    // the window even 0 is moved to 50.
    int32_t top = 0, left = 0;
    // The limit is 600 - 632 = -32, so even a LEFT of 0 is past it.
    app::CorrectWindowPosition(top, left, 600, 768, 632);
    EXPECT_EQ(left, 50);
}

// The stored client size on a 1024 x 768 screen with 10 pixels of frame across and 40 of frame
// and menu bar down: the minimum 632 x 367 when none or less, what the screen holds at most.
TEST(CorrectWindowSize, BetweenTheMinimumAndTheScreen) {
    // The largest client size is the screen less the frame: 1024 - 10 = 1014 by 768 - 40 = 728.
    // Sizes below the minimum of 632 by 367 rise to it, sizes above the largest are cut to it, and
    // INT32_MAX is cut without overflow.
    struct Case {
        int32_t width, height, wantWidth, wantHeight;
    } cases[] = {
        {0, 0, 632, 367},       {100, 900, 632, 728},   {800, 500, 800, 500},
        {1014, 728, 1014, 728}, {1015, 729, 1014, 728}, {INT32_MAX, INT32_MAX, 1014, 728},
    };
    for (const Case& c : cases) {
        int32_t width = c.width, height = c.height;
        app::CorrectWindowSize(width, height, 632, 367, 1024, 768, 10, 40);
        EXPECT_EQ(width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.wantHeight) << c.width << "x" << c.height;
    }
    // A screen smaller than the minimum still gets the minimum.
    int32_t width = 2000, height = 2000;
    // On a 600 by 300 screen the largest size would be 590 by 260, which is below the minimum. The
    // minimum still wins.
    app::CorrectWindowSize(width, height, 632, 367, 600, 300, 10, 40);
    EXPECT_EQ(width, 632);
    EXPECT_EQ(height, 367);
}

// The rules in the table: the file beside the program is used when it is ours, or when nothing is
// there and the folder takes a new file. Another user's file is passed over in favour of the
// configuration path. With another user's file in both places there is no path, and PassedOver
// names the configuration one. A trailing slash on either folder gives the same joined path.
TEST(LocateSettings, BesideTheProgramWhenOneOfOursIsThereOrTheFolderIsOursToTake) {
    using app::IniEntry;
    const std::string beside = "/opt/velk/Velk.INI", config = "/home/u/.config/velk/Velk.INI";
    struct Case {
        const char* exe;
        IniEntry atBeside, atConfig;
        bool folderTakesFile;
        const char* path;
        const char* passedOver;
    } cases[] = {
        {"/opt/velk", IniEntry::None, IniEntry::None, true, "/opt/velk/Velk.INI", ""},
        {"/opt/velk", IniEntry::Trusted, IniEntry::None, true, "/opt/velk/Velk.INI", ""},
        // A read-only folder, its own INI.
        {"/opt/velk", IniEntry::Trusted, IniEntry::None, false, "/opt/velk/Velk.INI", ""},
        {"/opt/velk/", IniEntry::Trusted, IniEntry::None, false, "/opt/velk/Velk.INI", ""},
        {"/usr/bin", IniEntry::None, IniEntry::None, false, "/home/u/.config/velk/Velk.INI", ""},
        {"/usr/bin/", IniEntry::None, IniEntry::None, false, "/home/u/.config/velk/Velk.INI", ""},
        // Another user's, beside the program: passed over, even where the folder takes files.
        {"/opt/velk", IniEntry::Others, IniEntry::None, true, "/home/u/.config/velk/Velk.INI",
         "/opt/velk/Velk.INI"},
        {"/opt/velk", IniEntry::Others, IniEntry::Trusted, false,
         "/home/u/.config/velk/Velk.INI", "/opt/velk/Velk.INI"},
        // Another user's in the configuration folder too: no place at all.
        {"/opt/velk", IniEntry::Others, IniEntry::Others, true, "",
         "/home/u/.config/velk/Velk.INI"},
        {"/usr/bin", IniEntry::None, IniEntry::Others, false, "", "/home/u/.config/velk/Velk.INI"},
        // Ours beside the program: the configuration folder is not looked at.
        {"/opt/velk", IniEntry::Trusted, IniEntry::Others, false, "/opt/velk/Velk.INI", ""},
    };
    for (const Case& c : cases) {
        // Reports the kind of entry at each of the two known paths. For another user's entry it
        // fills in the blocker that LocateSettings hands back as PassedOver.
        const auto entryAt = [&](const std::string& p, files::Blocker& blocker) {
            const IniEntry e = p == beside ? c.atBeside : p == config ? c.atConfig : IniEntry::None;
            if (e == IniEntry::Others) blocker = {files::Blocker::Kind::OthersFile, p, 65534};
            return e;
        };
        // Only the program's own folder, and only in cases where folderTakesFile is set, accepts a
        // new file.
        const auto takes = [&](const std::string& f) { return c.folderTakesFile && f == c.exe; };
        const app::SettingsLocation at =
            app::LocateSettings(c.exe, "/home/u/.config/", entryAt, takes);
        EXPECT_EQ(at.Path, c.path) << c.exe;
        EXPECT_EQ(at.PassedOver.Path, c.passedOver) << c.exe;
    }

    // The same choice on the real file system. The test user can write the temporary folder, so it
    // takes a new Velk.INI. A missing folder or a plain file falls back to the configuration path.
    TempFolder dir;
    EXPECT_EQ(app::LocateSettings(dir.Path(), "/c").Path, dir / "Velk.INI");
    EXPECT_EQ(app::LocateSettings(dir / "missing", "/c").Path, "/c/velk/Velk.INI");
    WriteFile(dir / "file", "");
    EXPECT_EQ(app::LocateSettings(dir / "file", "/c").Path, "/c/velk/Velk.INI");
}

// A copy of the program in a folder others may write: their Velk.INI there (a planted program,
// set-user-ID) is neither read nor replaced, and a new one is never made there.
TEST(LocateSettings, AnotherUsersVelkIniIsNeitherReadNorReplaced) {
    if (const std::string why = app_test::SecondUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder shared, home, bare;
    // Mode 01777 makes both folders writable by others. bare stays empty, so only the writability
    // of the folder decides there.
    chmod(shared.Path().c_str(), 01777);
    chmod(bare.Path().c_str(), 01777);
    const std::string planted = shared / "Velk.INI";
    // If this content were taken, it would set TOP and QUOTE and list /etc/passwd as a log file.
    const std::string content = "[POS]\r\nTOP=9\r\n[ENV]\r\nQUOTE=^x\r\nLOGFILE01=/etc/passwd\r\n";
    ASSERT_TRUE(app_test::AsNobody([&] {
        WriteFile(planted, content);
        return chmod(planted.c_str(), 04777) == 0;
    }));

    // Nothing is in home/config yet, so the configuration path is free. PassedOver describes
    // nobody's file, with its path and owner.
    const app::SettingsLocation at = app::LocateSettings(shared.Path(), home / "config");
    EXPECT_EQ(at.Path, home / "config/velk/Velk.INI");
    EXPECT_EQ(at.PassedOver.What, files::Blocker::Kind::OthersFile);
    EXPECT_EQ(at.PassedOver.Path, planted);
    EXPECT_EQ(at.PassedOver.Owner, app_test::NobodyUid());
    // Read or saved by its path all the same, it is not taken.
    EXPECT_TRUE(AllDefaults(app::LoadSettings(planted, FakeEnvironment({"/etc/passwd"}, {}))));
    // Naming the file directly still gives a refusal, carrying the same blocker format that
    // LocateSettings reported for it.
    try {
        app::SaveSettings(planted, Sample());
        ADD_FAILURE() << "no error";
    } catch (const engine::EFileError& e) {
        EXPECT_EQ(e.Message(), CannotWrite(planted));
        EXPECT_EQ(e.DetailPath, planted);
        EXPECT_EQ(e.DetailFormat, files::BlockerFormat(at.PassedOver));
    }
    // Owner, mode with the set-user-ID bit, and content must all be exactly what nobody left.
    struct stat st;
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, app_test::NobodyUid());
    EXPECT_EQ(st.st_mode & 07777, 04777u);
    EXPECT_EQ(ReadFile(planted), content);

    // A folder others may write takes no new Velk.INI of ours either.
    EXPECT_EQ(app::LocateSettings(bare.Path(), home / "config").Path,
              home / "config/velk/Velk.INI");
    // With no file in bare, nothing is passed over. The configuration path is used only because
    // others may write the folder.
    EXPECT_EQ(app::LocateSettings(bare.Path(), home / "config").PassedOver.What,
              files::Blocker::Kind::None);

    // Planted in the configuration folder as well: no place, nothing passed over unsaid.
    std::filesystem::create_directories(home / "config/velk");
    // Mode 0755 on home and config with 0777 on velk lets nobody create only the INI inside velk.
    for (const std::string& folder : {home.Path(), home / "config"}) chmod(folder.c_str(), 0755);
    chmod((home / "config/velk").c_str(), 0777);
    ASSERT_TRUE(app_test::AsNobody([&] {
        WriteFile(home / "config/velk/Velk.INI", content);
        return ReadFile(home / "config/velk/Velk.INI") == content;
    }));
    // Both places now hold nobody's file, so there is no path, and the configuration file is
    // reported rather than silently skipped.
    const app::SettingsLocation none = app::LocateSettings(shared.Path(), home / "config");
    EXPECT_EQ(none.Path, "");
    EXPECT_EQ(none.PassedOver.Path, home / "config/velk/Velk.INI");
}

// Files that exist compare by identity, so a hard link and a symbolic link match their target,
// while A.LOG is a separate file. Paths to missing files compare as cleaned text, treating "..",
// "." and a trailing slash as meaningless but keeping letter case.
TEST(SystemEnvironment, SameFileByIdentityElseByCleanedPath) {
    TempFolder dir;
    const app::SettingsEnvironment env = app::SystemEnvironment();
    WriteFile(dir / "a.log", "a");
    WriteFile(dir / "A.LOG", "b");
    std::filesystem::create_directory(dir / "sub");
    ASSERT_EQ(link((dir / "a.log").c_str(), (dir / "hard.log").c_str()), 0);
    ASSERT_EQ(symlink((dir / "a.log").c_str(), (dir / "soft.log").c_str()), 0);
    // "ッ" and "ア" differ only in an ASCII letter's case of their second byte.
    WriteFile(dir / J("ッ.log"), "tsu");
    WriteFile(dir / J("ア.log"), "a");

    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {dir / "a.log", dir / "a.log", true},
        {dir / "a.log", dir / "sub/../a.log", true},
        {dir / "a.log", dir / "./sub/./../a.log", true},
        {dir / "a.log", dir / "hard.log", true},
        {dir / "a.log", dir / "soft.log", true},
        {dir / "a.log", dir / "A.LOG", false},
        {dir / J("ッ.log"), dir / J("ア.log"), false},
        {dir / "gone.log", dir / "sub/../gone.log", true},
        {dir / "gone.log", dir / "GONE.LOG", false},
        {dir / "gone.log", dir / "gone.log/", true},
        {dir / J("ッ"), dir / J("ア"), false},
        {dir / "a.log", dir / "gone.log", false},
    };
    for (const Case& c : cases) EXPECT_EQ(env.SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;

    // Relative paths are taken against the working folder, which is restored afterwards.
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir / "sub");
    EXPECT_TRUE(env.SameFile("../gone.log", dir / "gone.log"));
    // Both paths are relative, and x does not exist, so only cleaning the text can match them.
    EXPECT_TRUE(env.SameFile("x/../gone.log", "gone.log"));
    std::filesystem::current_path(cwd);

    // FileExists follows the symbolic link and is false for a folder. FolderExists is the reverse.
    EXPECT_TRUE(env.FileExists(dir / "a.log"));
    EXPECT_TRUE(env.FileExists(dir / "soft.log"));
    EXPECT_FALSE(env.FileExists(dir / "sub"));
    EXPECT_TRUE(env.FolderExists(dir / "sub"));
    EXPECT_FALSE(env.FolderExists(dir / "a.log"));
    // Only the shape is checked: ten characters with '/' at positions 4 and 7, like the date
    // defaults such as 1987/04/01.
    const std::string today = env.Today();
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '/');
    EXPECT_EQ(today[7], '/');
}

}  // namespace
