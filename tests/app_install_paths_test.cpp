// Where the installed window finds its help text, and that its folder is never a portable
// program's own: Velk.INI goes to the configuration folder, whoever runs it (root included).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/install_paths.h"
#include "app/settings.h"
#include "app_test_util.h"

using app_test::TempFolder;
using app_test::WriteFile;

TEST(InstallPaths, TheInstalledFolderIsKnownByItsIdentity) {
    TempFolder dir;
    const std::string bin = dir / "bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_EQ(symlink(bin.c_str(), (dir / "linked").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "other").c_str(), 0755), 0);
    WriteFile(dir / "file", "");
    struct Case {
        std::string folder;
        bool installed;
    } cases[] = {
        {bin, true},
        {bin + "/", true},
        {bin + "/.", true},
        {dir / "linked", true},  // /bin where it links to /usr/bin
        {dir / "other", false},
        {dir / "missing", false},
        {dir / "file", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::IsInstalledBinFolder(c.folder, bin), c.installed) << c.folder;
    EXPECT_FALSE(app::IsInstalledBinFolder(bin, dir / "missing"));
}

TEST(InstallPaths, TheHelpTextOfAnInstalledProgramIsTheInstallations) {
    ASSERT_EQ(app::InstalledBinFolder().front(), '/');
    ASSERT_EQ(app::DataFolderFromBin().substr(0, 3), "../");
    TempFolder prefix;
    const std::string bin = prefix / "bin";
    const std::string data =
        std::filesystem::path(bin + "/" + app::DataFolderFromBin()).lexically_normal().string();
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(bin);
    const std::string installed = data + "/Velk.Txt", beside = bin + "/Velk.Txt";

    // Named whole, even before it is there: the message that nothing shows it names it so.
    EXPECT_EQ(app::HelpTextPath(bin, false), installed);
    WriteFile(installed, "help\n");
    EXPECT_EQ(app::HelpTextPath(bin, true), installed);
    EXPECT_EQ(app::HelpTextPath(bin + "/", true), installed);
    EXPECT_EQ(app::HelpTextPath(bin, false), installed);
    // A build tree, or a copied program: the text beside it. An installed program passes over
    // one left beside it by an older install.
    WriteFile(beside, "old help\n");
    EXPECT_EQ(app::HelpTextPath(bin, false), beside);
    EXPECT_EQ(app::HelpTextPath(bin, true), installed);
}

TEST(InstallPaths, AnInstalledWindowKeepsItsSettingsInTheConfigurationFolder) {
    using app::IniEntry;
    // Nothing beside the program is looked at, even a trusted Velk.INI or a folder that takes one.
    const auto trusted = [](const std::string&, files::Blocker&) { return IniEntry::Trusted; };
    const auto none = [](const std::string&, files::Blocker&) { return IniEntry::None; };
    const auto takes = [](const std::string&) { return true; };
    EXPECT_EQ(app::LocateSettings("", "/home/u/.config", none, takes).Path,
              "/home/u/.config/velk/Velk.INI");
    EXPECT_EQ(app::LocateSettings("", "/home/u/.config", trusted, takes).Path,
              "/home/u/.config/velk/Velk.INI");

    // The real installed folder (/usr/local/bin for a build with the default prefix), which root
    // may write: without this rule root's Velk.INI would be made there.
    const std::string bin = app::InstalledBinFolder();
    struct stat st;
    if (stat(bin.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        GTEST_SKIP() << bin << " does not exist here";
    EXPECT_EQ(app::LocateSettings(bin, "/c").Path, "/c/velk/Velk.INI");
    if (access(bin.c_str(), W_OK) == 0) {
        TempFolder portable;
        EXPECT_EQ(app::LocateSettings(portable.Path(), "/c").Path, portable / "Velk.INI");
    }
}
