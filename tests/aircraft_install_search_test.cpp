// The installation search's three routes, on substitute answers of the registry, the shortcut
// and the install log.
#include <gtest/gtest.h>

#include <map>

#include "aircraft/cp932_text.h"
#include "aircraft/errors.h"
#include "aircraft/install_search.h"
#include "aircraft_test_util.h"

using aircraft::RegistryRoot;

namespace {

// The ProgID key whose default value holds the class id.
const std::string kClsidKey = "AirCraft.Application\\Clsid";
const std::string kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AirCraft 97";
const std::string kShellKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Substitute answers; records which files were asked for.
struct Fake {
    // Keys join the root as an int, the key and the value name with bars, as Set builds them. A
    // key that is missing reads as an empty string.
    std::map<std::string, std::string> registry;   // "root|key|value" -> text
    std::map<std::string, std::string> shortcuts;  // shortcut path -> target
    std::map<std::string, std::string> logs;       // install log path -> bytes
    // Paths passed to ReadInstallLog and ResolveShortcutPath, in call order, so tests can tell
    // which routes ran.
    std::vector<std::string> opened, resolved;

    // The callbacks capture this, so the Fake must outlive the ops it returns; a copied Fake gives
    // ops bound to the copy.
    aircraft::InstallSearchOps Ops() {
        aircraft::InstallSearchOps ops;
        ops.ReadRegistryString = [this](RegistryRoot root, const std::string& key,
                                        const std::string& value) {
            const auto it =
                registry.find(std::to_string(static_cast<int>(root)) + "|" + key + "|" + value);
            return it == registry.end() ? std::string() : it->second;
        };
        ops.ResolveShortcutPath = [this](const std::string& path) {
            resolved.push_back(path);
            const auto it = shortcuts.find(path);
            return it == shortcuts.end() ? std::string() : it->second;
        };
        ops.ReadInstallLog = [this](const std::string& path,
                                    const std::function<bool(std::string_view)>& onLine) {
            opened.push_back(path);
            const auto it = logs.find(path);
            // A log not in the map is reported as not opened. The tests near the end expect
            // FindAirCraftFolder to throw EFileOpenError for it.
            if (it == logs.end()) return false;
            // The stored bytes are split as a catalogue's lines, and each line is handed to
            // onLine.
            aircraft::ForEachLine(it->second, aircraft::LineEnds::Catalogue, onLine);
            return true;
        };
        return ops;
    }
    void Set(RegistryRoot root, const std::string& key, const std::string& value,
             const std::string& text) {
        registry[std::to_string(static_cast<int>(root)) + "|" + key + "|" + value] = text;
    }
    // Sets the ProgID's class id and, unless server is empty, that class's LocalServer32 default
    // value.
    void Server(const std::string& clsid, const std::string& server) {
        Set(RegistryRoot::ClassesRoot, kClsidKey, "", clsid);
        if (!server.empty())
            Set(RegistryRoot::ClassesRoot, "CLSID\\" + clsid + "\\LocalServer32", "", server);
    }
    void Uninstall(const std::string& value) {
        Set(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString", value);
    }
    void Programs(const std::string& value) {
        Set(RegistryRoot::CurrentUser, kShellKey, "Programs", value);
    }
};

TEST(InstallSearch, ServerRegistration) {
    struct Case {
        const char* what;
        std::string clsid, server, want;
    };
    // The folder is the server path up to its last backslash, with quotes and switch dropped. A
    // path already ending in a backslash is kept. A missing class id or server gives an empty
    // string.
    const Case cases[] = {
        {"program and switch", "{C}", "C:\\AC97\\AIRCRAFT.EXE /Automation", "C:\\AC97\\"},
        {"folder already", "{C}", "C:\\AC97\\", "C:\\AC97\\"},
        {"quoted path with blanks", "{C}", "\"C:\\Program Files\\AC 97\\AIRCRAFT.EXE\" /Automation",
         "C:\\Program Files\\AC 97\\"},
        {"quote never closed", "{C}", "\"C:\\AC97\\AIRCRAFT.EXE", "C:\\AC97\\"},
        {"no LocalServer32", "{C}", "", ""},
        {"no class id", "", "", ""},
    };
    for (const Case& c : cases) {
        Fake fake;
        if (!c.clsid.empty()) fake.Server(c.clsid, c.server);
        EXPECT_EQ(aircraft::ServerRegistrationRoute(fake.Ops()), c.want) << c.what;
    }
}

TEST(InstallSearch, UninstallLog) {
    struct Case {
        const char* what;
        std::string value, log, want;
        std::vector<std::string> opened;
    };
    // The log's name is the text that follows unvise.exe /U.
    const std::string uninstall = "C:\\WINDOWS\\unvise.exe /UC:\\AC97\\INSTALL.LOG";
    // A log line must hold both 0= and \AirCraft.exe, in this letter case, and the first such line
    // wins. UNVISE.EXE in capitals, or only blanks after /U, opens nothing. With two unvise.exe,
    // the name is all the text after the first /U.
    const Case cases[] = {
        {"the line with both",
         uninstall,
         "File0=C:\\AC97\\README.TXT\r\n0=C:\\AC97\\AirCraft.exe\r\n",
         "C:\\AC97\\",
         {"C:\\AC97\\INSTALL.LOG"}},
        {"either order in the line",
         uninstall,
         "\\AirCraft.exe at C:\\X\\ 0=\n",
         "irCraft.exe at C:\\X\\",
         {"C:\\AC97\\INSTALL.LOG"}},
        {"first of two lines",
         uninstall,
         "0=C:\\ONE\\AirCraft.exe\n0=C:\\TWO\\AirCraft.exe\n",
         "C:\\ONE\\",
         {"C:\\AC97\\INSTALL.LOG"}},
        {"\\AirCraft.exe without 0=",
         uninstall,
         "C:\\AC97\\AirCraft.exe\n",
         "",
         {"C:\\AC97\\INSTALL.LOG"}},
        {"0= without \\AirCraft.exe",
         uninstall,
         "0=C:\\AC97\\AIRCRAFT.EXE\n",
         "",
         {"C:\\AC97\\INSTALL.LOG"}},
        {"no unvise.exe: no file read", "C:\\WINDOWS\\UNVISE.EXE /UC:\\L", "", "", {}},
        {"nothing after the skip: no file read", "C:\\WINDOWS\\unvise.exe /U", "", "", {}},
        {"blanks after the skip only: no file read", "C:\\WINDOWS\\unvise.exe /U \t ", "", "", {}},
        {"blanks around the name are no part of it",
         "C:\\WINDOWS\\unvise.exe /U  C:\\AC97\\INSTALL.LOG \r",
         "0=C:\\AC97\\AirCraft.exe",
         "C:\\AC97\\",
         {"C:\\AC97\\INSTALL.LOG"}},
        {"first unvise.exe",
         "unvise.exe /UA unvise.exe /UB",
         "0=C:\\A\\AirCraft.exe",
         "C:\\A\\",
         {"A unvise.exe /UB"}},
    };
    for (const Case& c : cases) {
        Fake fake;
        fake.Uninstall(c.value);
        // The log is stored only under the name expected to be opened, so a wrongly derived name
        // finds no log.
        if (!c.opened.empty()) fake.logs[c.opened[0]] = c.log;
        EXPECT_EQ(aircraft::UninstallLogRoute(fake.Ops()), c.want) << c.what;
        // opened shows both that the log was read under the derived name and that nothing is read
        // when the string gives no name.
        EXPECT_EQ(fake.opened, c.opened) << c.what;
    }
}

TEST(InstallSearch, StartMenuShortcut) {
    struct Case {
        const char* what;
        std::string programs, asked;
    };
    // A backslash is appended unless Programs already ends in one, and an empty value gives a
    // relative name. ソ's CP932 form ends in the backslash byte, so the end check must go by
    // characters rather than by the last byte.
    const Case cases[] = {
        {"backslash appended", "C:\\Start\\Programs",
         "C:\\Start\\Programs\\AirCraft 97\\AirCraft 97.lnk"},
        {"no second backslash", "C:\\Start\\Programs\\",
         "C:\\Start\\Programs\\AirCraft 97\\AirCraft 97.lnk"},
        {"empty: relative name", "", "AirCraft 97\\AirCraft 97.lnk"},
        {"ends in ソ: backslash appended", aircraft_test::J("C:\\ソ"),
         aircraft_test::J("C:\\ソ\\AirCraft 97\\AirCraft 97.lnk")},
    };
    for (const Case& c : cases) {
        Fake fake;
        if (!c.programs.empty()) fake.Programs(c.programs);
        // The shortcut's target, cut after its last backslash, is the route's answer.
        fake.shortcuts[c.asked] = "C:\\AC97\\AIRCRAFT.EXE";
        EXPECT_EQ(aircraft::StartMenuRoute(fake.Ops()), "C:\\AC97\\") << c.what;
        // Exactly one shortcut path is asked for, and it is the one derived from Programs.
        EXPECT_EQ(fake.resolved, std::vector<std::string>{c.asked}) << c.what;
    }
}

TEST(InstallSearch, RoutesInOrder) {
    Fake all;
    all.Server("{C}", "C:\\ONE\\A.EXE");
    all.Uninstall("unvise.exe /UL");
    all.logs["L"] = "0=C:\\TWO\\AirCraft.exe";
    all.Programs("C:\\P");
    all.shortcuts["C:\\P\\AirCraft 97\\AirCraft 97.lnk"] = "C:\\THREE\\A.EXE";
    EXPECT_EQ(aircraft::FindAirCraftFolder(all.Ops()), "C:\\ONE\\");
    // Route 1 answers, so the install log is never opened.
    EXPECT_TRUE(all.opened.empty()) << "route 2 is not tried after route 1";

    Fake noServer = all;
    // This key spells ClassesRoot as 0, the int that Set writes for it. Erasing the server leaves
    // only routes 2 and 3.
    noServer.registry.erase("0|CLSID\\{C}\\LocalServer32|");
    EXPECT_EQ(aircraft::FindAirCraftFolder(noServer.Ops()), "C:\\TWO\\");
    // Route 2 answers, so no shortcut is resolved.
    EXPECT_TRUE(noServer.resolved.empty());

    Fake third = noServer;
    // A log with no matching line gives route 2 no answer without failing, so route 3 runs.
    third.logs["L"] = "nothing here";
    EXPECT_EQ(aircraft::FindAirCraftFolder(third.Ops()), "C:\\THREE\\");

    Fake none;
    // With no registry entries at all, every route gives an empty string and nothing is thrown.
    EXPECT_EQ(aircraft::FindAirCraftFolder(none.Ops()), "");
}

TEST(InstallSearch, InstallLogNameWithControlBytesShowsThemAsQuestionMarks) {
    Fake fake;
    // Escape and bell bytes sit in the log name. The log is not in the Fake, so opening it fails.
    fake.Uninstall("C:\\W\\unvise.exe /UC:\\\x1b[1mL\x07L");
    try {
        aircraft::FindAirCraftFolder(fake.Ops());
        FAIL() << "no failure";
    } catch (const aircraft::EFileOpenError& e) {
        // Each control byte shows as ? in both the message and DisplayPath, while printable bytes
        // stay as they are.
        EXPECT_EQ(e.Message(), aircraft_test::J("ﾌｧｲﾙ C:\\?[1mL?L は開けません"));
        EXPECT_EQ(e.DisplayPath, "C:\\?[1mL?L");
    }
}

// The uninstall string as installers write it, a blank after the switch: one blank in the
// message, as the name opened has none.
TEST(InstallSearch, InstallLogThatCannotBeOpenedStopsTheSearch) {
    Fake fake;
    fake.Uninstall("C:\\W\\unvise.exe /U C:\\AC97\\INSTALL.LOG");
    fake.Programs("C:\\P");
    fake.shortcuts["C:\\P\\AirCraft 97\\AirCraft 97.lnk"] = "C:\\THREE\\A.EXE";
    try {
        aircraft::FindAirCraftFolder(fake.Ops());
        FAIL() << "no failure";
    } catch (const aircraft::EFileOpenError& e) {
        EXPECT_EQ(e.Message(), aircraft_test::J("ﾌｧｲﾙ C:\\AC97\\INSTALL.LOG は開けません"));
        EXPECT_EQ(e.DisplayPath, "C:\\AC97\\INSTALL.LOG");
    }
    // The log was asked for under the trimmed name, and the search stopped after that one attempt.
    EXPECT_EQ(fake.opened, std::vector<std::string>{"C:\\AC97\\INSTALL.LOG"});
    EXPECT_TRUE(fake.resolved.empty()) << "route 3 is not tried";
}

// A registry that holds the ProgID in two places (the 32-bit view and the plain key, say): a
// class id whose class has no server does not hide the next one.
TEST(InstallSearch, EveryClassIdOfTheProgIdIsTried) {
    struct Case {
        const char* what;
        std::vector<std::string> clsids;
        std::string want;
    };
    // {STALE} and {GONE} have no LocalServer32. The first id in list order that has one gives the
    // folder, and with none the search falls to the install log.
    const Case cases[] = {
        {"stale first, complete second", {"{STALE}", "{GOOD}"}, "C:\\GOOD\\"},
        {"complete first", {"{GOOD}", "{OTHER}"}, "C:\\GOOD\\"},
        {"the first complete one", {"{OTHER}", "{GOOD}"}, "C:\\OTHER\\"},
        {"none complete: route 2", {"{STALE}", "{GONE}"}, "C:\\TWO\\"},
    };
    for (const Case& c : cases) {
        Fake fake;
        fake.Set(RegistryRoot::ClassesRoot, "CLSID\\{GOOD}\\LocalServer32", "",
                 "C:\\GOOD\\A.EXE /Automation");
        fake.Set(RegistryRoot::ClassesRoot, "CLSID\\{OTHER}\\LocalServer32", "",
                 "C:\\OTHER\\A.EXE");
        fake.Uninstall("unvise.exe /U L");
        fake.logs["L"] = "0=C:\\TWO\\AirCraft.exe";
        // ops keeps the Fake's callbacks; only ReadRegistryStrings is replaced, to give several
        // class ids for the ProgID.
        aircraft::InstallSearchOps ops = fake.Ops();
        ops.ReadRegistryStrings = [&c](RegistryRoot root, const std::string& key,
                                       const std::string& value) {
            EXPECT_EQ(root, RegistryRoot::ClassesRoot);
            EXPECT_EQ(key, kClsidKey);
            EXPECT_EQ(value, "");
            return c.clsids;
        };
        EXPECT_EQ(aircraft::FindAirCraftFolder(ops), c.want) << c.what;
    }
}

}  // namespace
