// The log folder dialog's logic: opening, browsing, choosing, re-sorting and OK, on a fixture
// installation.
#include <gtest/gtest.h>

#include "aircraft/errors.h"
#include "aircraft/log_folder_browser.h"
#include "aircraft_test_util.h"

using aircraft::TLogFolderBrowser;
using aircraft_test::J;
using aircraft_test::TempFolder;

namespace {

// Tests the log folder dialog's logic through TLogFolderBrowser, over a temporary installation: a
// main folder ac97 with Global.Dat, FLIST.DAT and two forums of logs. The browser's environment
// comes from Fixture, whose search hook counts its calls and returns `found`, and whose Notify
// hook collects every notice. So each test can check both whether a search ran and what the user
// was told. Each test calls FormShow first, then Browse, ChooseForum, ChooseRoom, SetAscending or
// Ok, and checks the lists, the chosen path and the folder that OK stores.
struct Fixture {
    TempFolder t;
    std::string main, log;
    std::vector<std::string> notices;
    int searches = 0;
    std::string found;

    Fixture() {
        main = t.Folder("ac97");
        t.File("ac97/Global.Dat", aircraft_test::GlobalDat("C:\\AC97\\LOG"));
        t.File("ac97/FLIST.DAT", "FXYZ forum\n");
        t.File("ac97/Log/FXYZ/MES_01.LOG");
        t.File("ac97/Log/FXYZ/MES_02.LOG");
        t.File("ac97/Log/FXYZ/AR_00001.LOG");
        t.File("ac97/Log/PATIO/Room/MES_01.LOG");
        // The main folder ends in '/', so this is ac97/Log/. Global.Dat's C:\AC97\LOG is expected
        // to resolve to it, even though the fixture spells the folder Log.
        log = main + "Log/";
    }
    TLogFolderBrowser Browser() {
        TLogFolderBrowser::Environment env;
        // Counts each call, so a test can tell whether FormShow searched. It returns whatever
        // found holds at that moment, which is empty until a test sets it.
        env.FindAirCraftFolder = [this] {
            ++searches;
            return found;
        };
        env.Notify = [this](const std::string& m) { notices.push_back(m); };
        return TLogFolderBrowser(env);
    }
};

// The room list's file names, in the order the browser shows them.
std::vector<std::string> Files(const TLogFolderBrowser& b) {
    std::vector<std::string> out;
    for (const auto& r : b.Rooms()) out.push_back(r.FileName);
    return out;
}

TEST(LogFolderBrowser, OpenChooseResortOk) {
    Fixture f;
    TLogFolderBrowser b = f.Browser();
    b.FormShow(f.main);
    EXPECT_EQ(f.searches, 0) << "a stored folder needs no search";
    EXPECT_TRUE(f.notices.empty());
    ASSERT_EQ(b.Forums().size(), 2u);
    EXPECT_EQ(b.Forums()[0].GoCommand, "FXYZ");
    EXPECT_EQ(b.Forums()[0].ForumName, "FXYZ forum");
    // PATIO/Room has no FLIST.DAT line, so this forum is listed by its last folder's name.
    EXPECT_EQ(b.Forums()[1].ForumName, "Room");

    b.ChooseForum(0);
    // Ascending order puts the MES_ logs before the AR_ log. No room has been chosen yet, so the
    // chosen file is empty.
    EXPECT_EQ(Files(b), (std::vector<std::string>{"MES_01.LOG", "MES_02.LOG", "AR_00001.LOG"}));
    EXPECT_EQ(b.ChosenFile(), "");
    b.ChooseRoom(1);
    EXPECT_EQ(b.ChosenFile(), f.log + "FXYZ/MES_02.LOG");
    // Descending order reverses only the MES_ group; AR_00001.LOG stays last.
    b.SetAscending(false);
    EXPECT_EQ(Files(b), (std::vector<std::string>{"MES_02.LOG", "MES_01.LOG", "AR_00001.LOG"}));
    EXPECT_EQ(b.ChosenFile(), f.log + "FXYZ/MES_02.LOG") << "re-sorting keeps the chosen file";
    const auto ok = b.Ok();
    EXPECT_EQ(ok.MainFolder, f.main);
    EXPECT_EQ(ok.LogFile, f.log + "FXYZ/MES_02.LOG");

    b.ChooseForum(1);
    EXPECT_EQ(b.ChosenFile(), "") << "another forum empties the chosen file";
    ASSERT_EQ(b.Rooms().size(), 1u);
    EXPECT_EQ(b.Rooms()[0].FileName, "MES_01.LOG");
    b.ChooseRoom(0);
    EXPECT_EQ(b.ChosenFile(), f.log + "PATIO/Room/MES_01.LOG");
    EXPECT_FALSE(b.Ascending()) << "the order stays for the next forum";
}

TEST(LogFolderBrowser, FoldersWithDotNamesAreCleaned) {
    Fixture f;
    f.t.File("copy/Log2/FCOPY/MES_01.LOG");
    // Global.Dat's folder is found by its tail below the main folder or its parent: from
    // ac97/Log/.. the parent is the fixture's folder, not ac97/.
    f.t.File("ac97/Global.Dat", aircraft_test::GlobalDat("C:\\COPY\\LOG2"));
    TLogFolderBrowser b = f.Browser();
    // Log/.. names the main folder again. The browser reports that folder without the dot segments
    // and finds Log2 even though Global.Dat spells it LOG2.
    b.FormShow(f.main + "Log/..");
    EXPECT_EQ(b.MainFolder(), f.main);
    EXPECT_EQ(b.CmnLogFolder(), f.t.Path() + "copy/Log2/");
    // Browse cleans ./ and ../ segments the same way FormShow does.
    b.Browse(f.main + "./Log/FXYZ/../../");
    EXPECT_EQ(b.MainFolder(), f.main);
    EXPECT_EQ(b.Ok().MainFolder, f.main);
}

TEST(LogFolderBrowser, SearchOnlyWhenTheFolderIsEmpty) {
    Fixture f;
    TLogFolderBrowser b = f.Browser();
    b.FormShow("");
    // An empty folder field makes FormShow search, once per opening.
    EXPECT_EQ(f.searches, 1);
    EXPECT_EQ(b.MainFolder(), "");
    EXPECT_TRUE(b.Forums().empty());
    EXPECT_TRUE(f.notices.empty()) << "nothing found, nothing said";
    EXPECT_EQ(b.Ok().MainFolder, "");

    // The next search returns the fixture's folder, which FormShow then opens with its two forums.
    f.found = f.main;
    b.FormShow("");
    EXPECT_EQ(f.searches, 2);
    EXPECT_EQ(b.MainFolder(), f.main);
    EXPECT_EQ(b.Forums().size(), 2u);
    b.FormShow("");
    EXPECT_EQ(f.searches, 2) << "the folder field keeps its text between openings";
}

TEST(LogFolderBrowser, BrowseToAFolderWithoutGlobalDat) {
    Fixture f;
    TLogFolderBrowser b = f.Browser();
    b.FormShow(f.main);
    b.ChooseForum(0);
    b.ChooseRoom(0);
    const std::string other = f.t.Folder("other");
    // The folder exists but holds no Global.Dat. Only the notice and the main folder change; the
    // forum list, the room list and the chosen file stay as they were.
    b.Browse(f.t.Path() + "other");
    EXPECT_EQ(f.notices, std::vector<std::string>{
                             J("指定されたAirCraft 97本体フォルダにGlobal.Datが見つかりません")});
    EXPECT_EQ(b.MainFolder(), other);
    EXPECT_EQ(b.Forums().size(), 2u) << "the lists keep what they showed";
    EXPECT_EQ(b.Rooms().size(), 3u);
    EXPECT_EQ(b.ChosenFile(), f.log + "FXYZ/MES_01.LOG");
    // Without a log folder, choosing a row only empties the path field.
    b.ChooseForum(1);
    EXPECT_EQ(b.Rooms().size(), 3u);
    b.ChooseRoom(2);
    EXPECT_EQ(b.ChosenFile(), "");
    EXPECT_EQ(b.Ok().MainFolder, other) << "OK stores a folder without Global.Dat";
    EXPECT_EQ(b.Ok().LogFile, "");
}

TEST(LogFolderBrowser, LogFolderNotOnThisMachineIsSaid) {
    Fixture f;
    // The log folder named here does not exist. FormShow says so, with a backslash appended to the
    // path, and lists no forums.
    f.t.File("ac97/Global.Dat", aircraft_test::GlobalDat("C:\\ELSEWHERE"));
    TLogFolderBrowser b = f.Browser();
    b.FormShow(f.main);
    EXPECT_EQ(f.notices,
              std::vector<std::string>{J("ログフォルダ C:\\ELSEWHERE\\ が見つかりません")});
    EXPECT_TRUE(b.Forums().empty());
}

// Text from a file never reaches a message as a control sequence: control bytes show as `?`.
TEST(LogFolderBrowser, ControlBytesInMessagesShowAsQuestionMarks) {
    Fixture f;
    // ESC (1B), BEL (07) and DEL (7F) each become '?' in the notice, while the printable bytes
    // between them stay.
    f.t.File("ac97/Global.Dat", aircraft_test::GlobalDat("C:\\\x1b]0;x\x07\x7f"));
    TLogFolderBrowser b = f.Browser();
    b.FormShow(f.main);
    EXPECT_EQ(f.notices,
              std::vector<std::string>{J("ログフォルダ C:\\?]0;x??\\ が見つかりません")});

    // The same path goes into both path arguments. Both the message and DisplayPath show its ESC
    // and tab as '?'.
    const aircraft::EFileOpenError e(J("ﾌｧｲﾙ %s は開けません"), "/a\x1b[2J\tb", "/a\x1b[2J\tb");
    EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ /a?[2J?b は開けません"));
    EXPECT_EQ(e.DisplayPath, "/a?[2J?b");
}

TEST(LogFolderBrowser, SearchFailureLeavesTheDialogEmpty) {
    Fixture f;
    TLogFolderBrowser::Environment env;
    // A search that throws instead of returning a folder.
    env.FindAirCraftFolder = []() -> std::string {
        throw aircraft::EFileOpenError(J("ﾌｧｲﾙ %s は開けません"), "L", "L");
    };
    TLogFolderBrowser b(env);
    // FormShow lets the exception through, and the dialog keeps no folder and no forums.
    EXPECT_THROW(b.FormShow(""), aircraft::EFileOpenError);
    EXPECT_EQ(b.MainFolder(), "");
    EXPECT_TRUE(b.Forums().empty());
}

}  // namespace

namespace {

TEST(LogFolderBrowser, ThePrefixOfTheSearchMapsOnlyTheFolderItFound) {
    TempFolder t;
    t.File("prefix/drive_c/AC97/Log/FPRE/MES_01.LOG");
    // dosdevices/c: points at ../drive_c, so C:\AC97\Log under this prefix is
    // prefix/drive_c/AC97/Log, which holds FPRE.
    t.Link("../drive_c", "prefix/dosdevices/c:");
    const std::string copy = t.Folder("copy/AC97");
    t.File("copy/AC97/Global.Dat", aircraft_test::GlobalDat("C:\\AC97\\Log"));
    t.File("copy/AC97/Log/FCOPY/MES_01.LOG");
    TLogFolderBrowser::Environment env;
    env.WinePrefix = t.Path() + "prefix/";
    env.FindAirCraftFolder = [&] { return copy; };
    TLogFolderBrowser searched(env);
    // The search found copy/AC97, whose Global.Dat names C:\AC97\Log. Because the folder came from
    // the search, that path is resolved through the prefix, so the forum listed is FPRE, not the
    // copy's FCOPY.
    searched.FormShow("");
    ASSERT_EQ(searched.Forums().size(), 1u);
    EXPECT_EQ(searched.Forums()[0].GoCommand, "FPRE");

    // The same folder, given as stored text, does not use the prefix. Its log folder is found
    // under the copy itself, which gives FCOPY.
    TLogFolderBrowser stored(env);
    stored.FormShow(t.Path() + "copy/AC97");
    EXPECT_EQ(stored.MainFolder(), copy);
    ASSERT_EQ(stored.Forums().size(), 1u);
    EXPECT_EQ(stored.Forums()[0].GoCommand, "FCOPY");
}

}  // namespace
