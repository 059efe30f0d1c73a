// The Wine registry reader: value kinds, escapes, names in any case, and the views of the
// roots (HKEY_CLASSES_ROOT from user.reg then system.reg; the 32-bit view first).
#include <gtest/gtest.h>

#include <memory>

#include "aircraft/local_paths.h"
#include "aircraft/wine_registry.h"
#include "aircraft_test_util.h"

using aircraft::RegistryRoot;
using aircraft_test::J;

namespace {

// Each case parses a registry text holding the one key K and looks up its value V; a case is found
// only when V is a string value whose quoting and escapes all read through.
TEST(WineRegistry, StringsAndEscapes) {
    struct Case {
        const char* what;
        std::string line;  // a value line of the key [K]
        std::string want;  // CP932; "" for no value
        // False when Find must report no value, either because the value has another type or
        // because the line does not parse.
        bool found;
    };
    // Octal escapes take at most three digits, so \1012 is A then 2; hex escapes take one to four
    // digits and stop at the first other byte, so \x41g is A then g and \x00411 is A then 1.
    // Characters from \x escapes and raw UTF-8 alike are stored in CP932.
    const Case cases[] = {
        {"plain", R"("V"="C:\\AC97\\")", "C:\\AC97\\", true},
        {"str(2)", R"("V"=str(2):"%SystemRoot%\\x")", "%SystemRoot%\\x", true},
        {"dword is no value", R"("V"=dword:00000001)", "", false},
        {"hex is no value", R"("V"=hex:41,00)", "", false},
        {"str(7) is no value", R"("V"=str(7):"a")", "", false},
        {"escapes", R"("V"="\"\a\b\e\f\n\r\t\v\\")", "\"\a\b\x1B\f\n\r\t\v\\", true},
        {"octal", R"("V"="\101\1012\0")", "AA2", true},
        {"hex 1 to 4 digits", R"("V"="\x41g\x30b3\x3042")", "Ag" + J("コあ"), true},
        {"hex of 4 digits stops", R"("V"="\x00411")", "A1", true},
        {"UTF-8 bytes", "\"V\"=\"エア\"", J("エア"), true},
        {"surrogate pair without CP932 form", R"("V"="a\xd83d\xde00b")", "a?b", true},
        {"character CP932 lacks", R"("V"="caf\xe9")", "caf?", true},
        {"name with escaped quote", R"("A\"B"="x")", "", false},
        {"unterminated", R"("V"="abc)", "", false},
    };
    for (const Case& c : cases) {
        aircraft::WineRegistryFile file;
        // The header, a blank line, the key's timestamp and its #time line come before each value
        // line, the way Wine writes a key.
        file.Parse("WINE REGISTRY Version 2\n\n[K] 1700000000\n#time=1d9\n" + c.line + "\n");
        std::string value;
        // Find returns whether the value exists and writes it into value only then.
        EXPECT_EQ(file.Find("K", "V", value), c.found) << c.what;
        // The value is compared only when found; what Find leaves in it otherwise is not checked.
        if (c.found) {
            EXPECT_EQ(value, c.want) << c.what;
        }
    }
}

// Key paths in the file double each backslash while lookups use single ones; key and value names
// match in any case.
TEST(WineRegistry, NamesWithoutRegardToCase) {
    aircraft::WineRegistryFile file;
    file.Parse(
        "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n"
        "@=\"{CLSID-1}\"\n"
        "\"Other\"=\"o\"\n"
        "\n[software\\\\x] 2\r\n\"UninstallString\"=\"u\"\r\n"
        "\"Gone\"=\"g\"\n\"Gone\"=dword:00000000\n");
    std::string v;
    // The empty value name stands for the key's default value, written @ in the file.
    ASSERT_TRUE(file.Find("SOFTWARE\\CLASSES\\aircraft.application\\CLSID", "", v));
    EXPECT_EQ(v, "{CLSID-1}");
    ASSERT_TRUE(file.Find("Software\\X", "uninstallstring", v));
    EXPECT_EQ(v, "u") << "CR LF line ends";
    // Gone is first a string and then a dword, so the later line decides and Find sees no string.
    EXPECT_FALSE(file.Find("Software\\X", "Gone", v))
        << "a later value of another type replaces it";
    // A key that appears only as part of a longer key path holds no values of its own.
    EXPECT_FALSE(file.Find("Software\\Classes", "", v));
    EXPECT_TRUE(file.Find("Software\\Classes\\AirCraft.Application\\Clsid", "other", v));
}

TEST(WineRegistry, RootsAndViews) {
    const std::string system =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Classes\\\\CLSID\\\\{A}\\\\LocalServer32] 1\n@=\"C:\\\\PLAIN\\\\A.EXE\"\n"
        "[Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\{A}\\\\LocalServer32] "
        "1\n@=\"C:\\\\WOW\\\\A.EXE\"\n"
        "[Software\\\\Classes\\\\CLSID\\\\{B}\\\\LocalServer32] 1\n@=\"C:\\\\SYS\\\\B.EXE\"\n"
        "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n@=\"{sys}\"\n"
        "[Software\\\\Classes\\\\Wow6432Node\\\\AirCraft.Application32\\\\Clsid] 1\n"
        "@=\"{wow}\"\n"
        "[Software\\\\Classes\\\\AirCraft.Application32\\\\Clsid] 1\n@=\"{plain}\"\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\AirCraft 97] 1\n"
        "\"UninstallString\"=\"plain\"\n"
        "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\AirCraf"
        "t 97] 1\n"
        "\"UninstallString\"=\"\"\n";
    const std::string user =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Classes\\\\CLSID\\\\{B}\\\\LocalServer32] 1\n@=\"C:\\\\USER\\\\B.EXE\"\n"
        "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n@=\"\"\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n"
        "\"Programs\"=\"C:\\\\users\\\\u\\\\Start Menu\\\\Programs\"\n";
    const aircraft::WineRegistry reg(system, user);
    // HKEY_CLASSES_ROOT is read below Software\Classes; the Wow6432Node copy of {A} is taken
    // before the plain one.
    EXPECT_EQ(reg.ReadString(RegistryRoot::ClassesRoot, "CLSID\\{A}\\LocalServer32", ""),
              "C:\\WOW\\A.EXE");
    // {B} is in both files, and user.reg's copy wins.
    EXPECT_EQ(reg.ReadString(RegistryRoot::ClassesRoot, "CLSID\\{B}\\LocalServer32", ""),
              "C:\\USER\\B.EXE")
        << "user.reg before system.reg";
    // user.reg holds an empty default here, so the lookup goes on to system.reg.
    EXPECT_EQ(reg.ReadString(RegistryRoot::ClassesRoot, "AirCraft.Application\\Clsid", ""), "{sys}")
        << "an empty value is no value";
    EXPECT_EQ(reg.ReadString(RegistryRoot::ClassesRoot, "AirCraft.Application32\\Clsid", ""),
              "{wow}")
        << "a ProgID of a 32-bit installer: its view first, like the class ids";
    // Both keys exist under LocalMachine, but the 32-bit one's value is empty, so the plain view's
    // plain is returned; SOFTWARE matches Software regardless of case.
    EXPECT_EQ(reg.ReadString(RegistryRoot::LocalMachine,
                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AirCraft 97",
                             "UninstallString"),
              "plain");
    EXPECT_EQ(
        reg.ReadString(RegistryRoot::CurrentUser,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       "Programs"),
        "C:\\users\\u\\Start Menu\\Programs");
    // A key in neither file gives the empty string, the same result as an empty value.
    EXPECT_EQ(reg.ReadString(RegistryRoot::LocalMachine, "Software\\Nothing", "x"), "");
    EXPECT_EQ(reg.ReadString(RegistryRoot::CurrentUser, "CLSID\\{A}\\LocalServer32", ""), "")
        << "HKEY_CURRENT_USER is not HKEY_CLASSES_ROOT";
}

TEST(WineRegistry, EveryValueInTheOrderOfThePlaces) {
    const std::string system =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n@=\"{sys}\"\n"
        "[Software\\\\Classes\\\\Wow6432Node\\\\AirCraft.Application\\\\Clsid] 1\n@=\"{wow}\"\n";
    const std::string user =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n@=\"{wow}\"\n"
        "[Software\\\\Classes\\\\Wow6432Node\\\\AirCraft.Application\\\\Clsid] 1\n@=\"\"\n";
    const aircraft::WineRegistry reg(system, user);
    // {wow} is in user.reg's plain key and in system.reg's 32-bit key but is listed once, and
    // user.reg's empty 32-bit value is skipped, leaving {wow} then {sys}.
    EXPECT_EQ(reg.ReadStrings(RegistryRoot::ClassesRoot, "AirCraft.Application\\Clsid", ""),
              (std::vector<std::string>{"{wow}", "{sys}"}))
        << "the 32-bit view first, each text once, empty values left out";
    EXPECT_TRUE(reg.ReadStrings(RegistryRoot::ClassesRoot, "Nothing", "").empty());
}

// The registry files of a prefix, each reading of them counted.
struct CountedRegistry {
    // Each file starts with a Wine registry header; the cases append their keys to these texts.
    std::string system = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n",
                user = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1\n\n";
    int systemReads = 0, userReads = 0;

    std::shared_ptr<aircraft::WineRegistry> Registry() {
        // The reader keeps references to a member text and its counter, so this CountedRegistry
        // must outlive the registry it returns.
        auto source = [](const std::string& text, int& reads) {
            return aircraft::WineRegistryFile::From(
                [&text, &reads](const aircraft::LineVisitor& onLine) {
                    // Counts each pass over the text, whether for reading ahead or for a lookup.
                    ++reads;
                    // Registry line ends break only at LF, so a CR inside a value is kept.
                    aircraft::ForEachLine(text, aircraft::LineEnds::Registry, onLine);
                });
        };
        return std::make_shared<aircraft::WineRegistry>(source(system, systemReads),
                                                        source(user, userReads));
    }
};

// Builds one key section, with the timestamp and #time line Wine puts after the key name, followed
// by its value lines.
std::string Key(const std::string& path, const std::string& values) {
    return "[" + path + "] 1700000000\n#time=1d00000000000000\n" + values + "\n";
}

// Whatever route finds the installation, and when none does, each registry file is read once.
TEST(WineRegistry, TheSearchReadsEachFileOnce) {
    aircraft_test::TempFolder t;
    const std::string prefix = t.Path() + "prefix/";
    // A relative link from dosdevices/c: to drive_c lets C: paths resolve inside the prefix.
    t.Link("../drive_c", "prefix/dosdevices/c:");
    // The install log read by route 2, naming the program in C:\AC97.
    t.File("prefix/drive_c/AC97/INSTALL.LOG", "0=C:\\AC97\\AirCraft.exe\r\n");
    aircraft_test::LinkFields link;
    link.base = "C:\\AC97\\AIRCRAFT.EXE";
    // The shortcut route 3 finds in the Programs folder given by Shell Folders in user.reg; it is
    // present in every case, yet without that value the first case finds nothing.
    t.File("prefix/drive_c/users/u/Programs/AirCraft 97/AirCraft 97.lnk",
           aircraft_test::WriteLink(link));
    // Unrelated classes around the ones asked for, as in every prefix.
    std::string classes;
    // Fifty class ids that are never asked for, so a search that rereads the file would show in
    // the counts.
    for (int i = 0; i < 50; ++i)
        classes +=
            Key("Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(i) + "}\\\\LocalServer32",
                "@=\"C:\\\\windows\\\\system32\\\\x" + std::to_string(i) + ".exe\"");
    const std::string progId =
        "Software\\\\Classes\\\\Wow6432Node\\\\AirCraft.Application\\\\Clsid";
    struct Case {
        const char* what;
        std::string system, user, want;
    };
    // In the stale case the 32-bit ProgID names a class with no LocalServer32, so the search goes
    // on to the plain ProgID's {GOOD}, whose command line keeps only the folder and drops
    // /Automation.
    const Case cases[] = {
        {"nothing found", classes, "", ""},
        {"route 1: a stale 32-bit ProgID, the plain one's class in system.reg",
         classes + Key("Software\\\\Classes\\\\AirCraft.Application\\\\Clsid", "@=\"{GOOD}\"") +
             Key("Software\\\\Classes\\\\CLSID\\\\{GOOD}\\\\LocalServer32",
                 "@=\"C:\\\\AC97\\\\AIRCRAFT.EXE /Automation\"") +
             Key(progId, "@=\"{STALE}\"") +
             Key("Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\{STALE}", "@=\"gone\""),
         "", prefix + "drive_c/AC97/"},
        {"route 1: the ProgID in user.reg",
         classes + Key("Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\{GOOD}\\\\LocalServer32",
                       "@=\"C:\\\\AC97\\\\AIRCRAFT.EXE\""),
         Key(progId, "@=\"{GOOD}\""), prefix + "drive_c/AC97/"},
        {"route 2",
         classes + Key("Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion"
                       "\\\\Uninstall\\\\AirCraft 97",
                       "\"UninstallString\"=\"C:\\\\WINDOWS\\\\unvise.exe /U "
                       "C:\\\\AC97\\\\INSTALL.LOG\""),
         "", prefix + "drive_c/AC97/"},
        {"route 3", classes,
         Key("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders",
             "\"Programs\"=\"C:\\\\users\\\\u\\\\Programs\""),
         prefix + "drive_c/AC97/"},
    };
    for (const Case& c : cases) {
        // Fresh counters and texts for each case, so the counts belong to one search alone.
        CountedRegistry counted;
        counted.system += c.system;
        counted.user += c.user;
        const std::string folder =
            aircraft::FindAirCraftFolder(aircraft::WineSearchOps(prefix, counted.Registry()));
        EXPECT_EQ(folder.empty() ? "" : aircraft::MapThroughPrefix(prefix, folder, true), c.want)
            << c.what;
        // Each file is read once even when every route is tried and none succeeds.
        EXPECT_EQ(counted.systemReads, 1) << c.what;
        EXPECT_EQ(counted.userReads, 1) << c.what;
    }
}

// Past its bound on memory the reading ahead keeps nothing; lookups then read the file and still
// find what it holds.
TEST(WineRegistry, TooMuchToKeepIsReadAgain) {
    CountedRegistry counted;
    // 200 bytes per value make the file grow quickly past the bound.
    const std::string server(200, 'x');
    // Filler keys are added until the text is a quarter larger than kMaxKeptBytes.
    for (size_t i = 0; counted.system.size() < aircraft::WineRegistryFile::kMaxKeptBytes * 5 / 4;
         ++i)
        counted.system +=
            Key("Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(i) + "}\\\\LocalServer32",
                "@=\"" + server + "\"");
    // The keys the search needs come after all of the filler, at the end of the file.
    counted.system += Key("Software\\\\Classes\\\\AirCraft.Application\\\\Clsid", "@=\"{AC}\"") +
                      Key("Software\\\\Classes\\\\CLSID\\\\{AC}\\\\LocalServer32",
                          "@=\"C:\\\\AC97\\\\AIRCRAFT.EXE\"");
    aircraft_test::TempFolder t;
    EXPECT_EQ(aircraft::FindAirCraftFolder(
                  aircraft::WineSearchOps(t.Path() + "prefix/", counted.Registry())),
              "C:\\AC97\\");
    // Nothing could be kept after the first reading, so finding the keys meant reading system.reg
    // again.
    EXPECT_GT(counted.systemReads, 1);
}

}  // namespace
