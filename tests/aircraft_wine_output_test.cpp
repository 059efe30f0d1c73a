// The installation search on what Wine itself wrote (tests/data/wine): registrations made with
// its reg, shortcuts saved by its script host under a locale without and with Japanese. Each
// prefix is completed with the sample installation in C:\Program Files\エアクラフト 97, so that
// the search ends in the forum and room lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "aircraft/local_paths.h"
#include "aircraft/log_folder_browser.h"
#include "aircraft/shell_link.h"
#include "aircraft_test_util.h"

using aircraft_test::J;
using aircraft_test::TempFolder;

namespace {

namespace fs = std::filesystem;

const std::string kWineData = std::string(VELK_TEST_DATA) + "/wine/";
const std::string kInstall = "drive_c/Program Files/エアクラフト 97/";

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The fixture's files below t/prefix/, its C: drive, and the installation the search should find.
std::string MakePrefix(const TempFolder& t, const std::string& wineCase) {
    const std::string prefix = t.Folder("prefix");
    fs::copy(kWineData + "prefixes/" + wineCase, prefix, fs::copy_options::recursive);
    t.Link("../drive_c", "prefix/dosdevices/c:");
    const std::string install = t.Folder("prefix/" + kInstall);
    const std::string samples = std::string(VELK_SAMPLES_DIR) + "/aircraft/";
    fs::copy(samples + "FLIST.DAT", install);
    fs::copy(samples + "Log", install + "Log", fs::copy_options::recursive);
    t.File("prefix/" + kInstall + "Global.Dat",
           aircraft_test::GlobalDat(J("C:\\Program Files\\エアクラフト 97\\Log")));
    return prefix;
}

TEST(WineOutput, SearchFindsTheInstallationAndItsRooms) {
    const char* const cases[] = {
        "reg32_machine",   // ProgID and class id in the 32-bit view of system.reg
        "reg32_user",      // a per-user registration, which Wine keeps out of the 32-bit view
        "uninstall32",     // the uninstall entry in the 32-bit view, its install log
        "link_c_locale",   // a shortcut with `?` in its only (ANSI) link info path
        "link_ja_locale",  // a shortcut whose ANSI path is CP932
    };
    for (const char* wineCase : cases) {
        TempFolder t;
        const std::string prefix = MakePrefix(t, wineCase);
        const std::string main = prefix + kInstall;
        EXPECT_EQ(aircraft::FindAirCraftFolderInPrefix(prefix), main) << wineCase;

        std::vector<std::string> notices;
        aircraft::TLogFolderBrowser::Environment env;
        env.FindAirCraftFolder = [&] { return aircraft::FindAirCraftFolderInPrefix(prefix); };
        env.WinePrefix = prefix;
        env.Notify = [&](const std::string& m) { notices.push_back(m); };
        aircraft::TLogFolderBrowser browser(env);
        browser.FormShow("");
        EXPECT_EQ(browser.MainFolder(), main) << wineCase;
        EXPECT_EQ(browser.CmnLogFolder(), main + "Log/") << wineCase;
        EXPECT_TRUE(notices.empty()) << wineCase;

        std::vector<std::string> forums;
        for (const aircraft::ForumEntry& f : browser.Forums())
            forums.push_back(f.GoCommand + "\t" + f.ForumName + "\t" + f.Folder);
        const std::vector<std::string> wantForums = {
            J("FHOBBY\t趣味のフォーラム（GO FHOBBY） \t") + "fhobby",
            J("FTEST\tテストフォーラム (GO FTEST) \t") + "FTEST",
            J("PATIO\t星空の部屋\t") + "PATIO/星空の部屋",  // the folder as on the disk
        };
        EXPECT_EQ(forums, wantForums) << wineCase;
        if (forums != wantForums) continue;
        browser.ChooseForum(1);
        std::vector<std::string> rooms;
        for (const aircraft::RoomEntry& r : browser.Rooms())
            rooms.push_back(r.FileName + "\t" + r.RoomName);
        EXPECT_EQ(rooms,
                  (std::vector<std::string>{J("MES_01.LOG\t喫茶室"), J("MES_03.LOG\t機材相談"),
                                            J("AR_00001.LOG\t機材相談（過去ログ）")}))
            << wineCase;
        browser.ChooseRoom(0);
        EXPECT_EQ(browser.ChosenFile(), main + "Log/FTEST/MES_01.LOG") << wineCase;
    }
}

TEST(WineOutput, ShortcutTargets) {
    const std::string programs =
        "drive_c/users/root/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/AirCraft 97/"
        "AirCraft 97.lnk";
    struct Case {
        std::string file, want;  // want in UTF-8
    };
    const Case cases[] = {
        {"prefixes/link_c_locale/" + programs, "C:\\Program Files\\エアクラフト 97\\AirCraft.exe"},
        {"prefixes/link_ja_locale/" + programs, "C:\\Program Files\\エアクラフト 97\\AirCraft.exe"},
        {"links/missing_folder_c.lnk", "C:\\Program Files\\まだない 97\\AirCraft.exe"},
        {"links/missing_folder_ja.lnk", "C:\\Program Files\\まだない 97\\AirCraft.exe"},
        {"links/x86_nested_c.lnk",
         "C:\\Program Files (x86)\\エアクラフト 97\\ﾃｽﾄ フォルダ\\AirCraft.exe"},
        {"links/x86_nested_ja.lnk",
         "C:\\Program Files (x86)\\エアクラフト 97\\ﾃｽﾄ フォルダ\\AirCraft.exe"},
        {"links/z_drive_c.lnk", "Z:\\tmp\\wine-work\\zhome\\エアクラフト97\\AirCraft.exe"},
        {"links/z_drive_ja.lnk", "Z:\\tmp\\wine-work\\zhome\\エアクラフト97\\AirCraft.exe"},
    };
    for (const Case& c : cases) {
        const std::string bytes = FileBytes(kWineData + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        EXPECT_EQ(aircraft::ReadShellLinkTarget(bytes), J(c.want)) << c.file;
        // Cut short, a shortcut names its whole target or nothing, never a part of it.
        for (size_t n = 0; n < bytes.size(); ++n) {
            const std::string cut = aircraft::ReadShellLinkTarget(bytes.substr(0, n));
            EXPECT_TRUE(cut.empty() || cut == J(c.want)) << c.file << " cut at " << n;
        }
    }
}

}  // namespace
