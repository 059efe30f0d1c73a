// The check list's model: adding by identity (and the index that makes it fast), the check
// buttons, delete, SORT.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>

#include "app/log_file_list.h"
#include "app/settings.h"
#include "app_test_util.h"

namespace {

using app::TLogFileList;
using app_test::J;

// Paths that are files of their own, compared by their bytes alone.
app::FileKey SameBytes(const std::string& path) {
    return app::FileKey{path, false, 0, 0};
}

// "path" or "path*" for a checked entry, in list order.
std::vector<std::string> Rows(const TLogFileList& list) {
    std::vector<std::string> rows;
    for (const app::LogFileEntry& e : list.Entries())
        rows.push_back(e.Path + (e.Checked ? "*" : ""));
    return rows;
}

using Strings = std::vector<std::string>;

TEST(LogFileList, AddsUncheckedAtTheEndUnlessTheSameFileIsListed) {
    app_test::TempFolder dir;
    app_test::WriteFile(dir / "mes_01.log", "1");
    app_test::WriteFile(dir / "MES_01.LOG", "2");
    app_test::WriteFile(dir / J("ッ.log"), "3");
    app_test::WriteFile(dir / J("ア.log"), "4");
    TLogFileList list(app::SystemEnvironment().Identify);

    EXPECT_TRUE(list.AddLogFile(dir / "mes_01.log"));
    list.SetChecked(0, true);
    EXPECT_FALSE(list.AddLogFile(dir / "sub/../mes_01.log"));
    EXPECT_FALSE(list.AddLogFile(dir / "./mes_01.log"));
    // Different files whose names differ only in case (or in a second byte's case) are two.
    EXPECT_TRUE(list.AddLogFile(dir / "MES_01.LOG"));
    EXPECT_TRUE(list.AddLogFile(dir / J("ッ.log")));
    EXPECT_TRUE(list.AddLogFile(dir / J("ア.log")));
    // A file that does not exist is listed and found again by its cleaned path.
    EXPECT_TRUE(list.AddLogFile(dir / "typed.log"));
    EXPECT_FALSE(list.AddLogFile(dir / "x/../typed.log"));
    EXPECT_EQ(Rows(list), (Strings{dir / "mes_01.log*", dir / "MES_01.LOG", dir / J("ッ.log"),
                                   dir / J("ア.log"), dir / "typed.log"}))
        << "the first entry keeps its check mark";
}

// Paths given on the command line or by a later start are checked, whether new or listed
// already (by another spelling or through a link); the other entries keep their marks.
TEST(LogFileList, GivenPathsAreChecked) {
    app_test::TempFolder dir;
    for (const char* name : {"a.log", "b.log", "c.log", "d.log"})
        app_test::WriteFile(dir / name, name);
    ASSERT_EQ(::symlink((dir / "d.log").c_str(), (dir / "link.log").c_str()), 0);
    TLogFileList list(app::SystemEnvironment().Identify);
    for (const char* stored : {"a.log", "b.log", "c.log", "d.log"}) list.AddLogFile(dir / stored);
    list.SetChecked(2, true);  // checked by hand before the paths came

    list.AddChecked({dir / "sub/../b.log", dir / "new.log", dir / "./new.log", dir / "link.log"});
    EXPECT_EQ(Rows(list), (Strings{dir / "a.log", dir / "b.log*", dir / "c.log*", dir / "d.log*",
                                   dir / "new.log*"}));
    list.AddChecked({});
    EXPECT_EQ(list.CheckedPaths(),
              (Strings{dir / "b.log", dir / "c.log", dir / "d.log", dir / "new.log"}));
}

// The indexes against the rule itself, pair by pair, over random adds, deletes and sorts: a
// path is refused exactly when a listed entry has its cleaned path, or when both named an
// existing file with the same device and inode as they were added.
TEST(LogFileList, TheIndexAgreesWithComparingEveryPair) {
    // 40 names: a few cleaned paths shared by two spellings, files shared by two names (hard
    // links and symbolic links), names of no file, two devices with the same inode numbers.
    std::map<std::string, app::FileKey> world;
    for (int i = 0; i < 40; ++i) {
        app::FileKey key;
        const std::string name = "/l/" + std::to_string(i);
        key.CleanPath = i % 7 == 3 ? "/l/" + std::to_string(i - 1) : name;
        key.Exists = i % 5 != 0;
        key.Device = i % 2;
        key.Inode = static_cast<uint64_t>(i % 13);
        world[name] = key;
    }
    const auto identify = [&world](const std::string& path) { return world.at(path); };
    const auto same = [](const app::FileKey& a, const app::FileKey& b) {
        return a.CleanPath == b.CleanPath ||
               (a.Exists && b.Exists && a.Device == b.Device && a.Inode == b.Inode);
    };

    std::mt19937 rng(16);
    for (int round = 0; round < 50; ++round) {
        TLogFileList list(identify);
        std::vector<std::string> model;
        for (int step = 0; step < 200; ++step) {
            const unsigned op = rng() % 10;
            if (op < 7) {
                const std::string path = "/l/" + std::to_string(rng() % 40);
                bool listed = false;
                for (const std::string& m : model) listed = listed || same(world[m], world[path]);
                ASSERT_EQ(list.AddLogFile(path), !listed) << path;
                if (!listed) model.push_back(path);
            } else if (op < 9 && !model.empty()) {
                const int row = static_cast<int>(rng() % model.size());
                list.Select(row);
                list.DeleteSelected();
                model.erase(model.begin() + row);
            } else {
                list.Sort();
                std::stable_sort(model.begin(), model.end());  // "/l/N" sorts by bytes here
            }
            std::vector<std::string> rows;
            for (const app::LogFileEntry& e : list.Entries()) rows.push_back(e.Path);
            ASSERT_EQ(rows, model) << "round " << round << " step " << step;
        }
    }
}

TEST(LogFileList, CheckButtonsAndDeleteActOnTheSelection) {
    TLogFileList list(SameBytes);
    for (const char* p : {"a", "b", "c"}) list.AddLogFile(p);
    EXPECT_EQ(list.Selected(), -1);

    list.CheckAll();
    list.UncheckSelected();  // nothing selected: nothing changes
    list.DeleteSelected();
    EXPECT_EQ(Rows(list), (Strings{"a*", "b*", "c*"}));

    list.Select(1);
    list.UncheckSelected();
    EXPECT_EQ(Rows(list), (Strings{"a*", "b", "c*"}));
    list.ToggleChecked(1);
    list.ToggleChecked(2);
    list.ToggleChecked(7);  // no such row
    EXPECT_EQ(Rows(list), (Strings{"a*", "b*", "c"}));
    EXPECT_EQ(list.CheckedPaths(), (Strings{"a", "b"}));

    list.Select(0);
    list.DeleteSelected();
    EXPECT_EQ(Rows(list), (Strings{"b*", "c"}));
    EXPECT_EQ(list.Selected(), -1);
    list.UncheckAll();
    EXPECT_TRUE(list.CheckedPaths().empty());

    list.Select(2);
    EXPECT_EQ(list.Selected(), -1) << "out of range clears";
    list.Select(1);
    list.Select(-1);
    EXPECT_EQ(list.Selected(), -1);
}

TEST(LogFileList, SortMovesMarksWithPathsAndKeepsRowNumbers) {
    TLogFileList list(SameBytes);
    for (const char* p : {"b.log", "a.log", "d.log"}) list.AddLogFile(p);
    list.SetChecked(0, true);
    list.SetChecked(2, true);
    list.Select(1);
    list.SetTopRow(1);
    list.Sort();
    EXPECT_EQ(Rows(list), (Strings{"a.log", "b.log*", "d.log*"}));
    EXPECT_EQ(list.Selected(), 1);
    EXPECT_EQ(list.TopRow(), 1);

    // Later additions are not sorted in.
    list.AddLogFile("c.log");
    EXPECT_EQ(Rows(list).back(), "c.log");
}

TEST(LogFileList, SortIgnoresAsciiCaseAndThenOrdersByBytes) {
    TLogFileList list(SameBytes);
    for (const char* p : {"/x/b", "/x/B", "/X/a", "/x/_", "/x/A", "/x/\x83\x41", "/x/\x83\x62"})
        list.AddLogFile(p);
    list.Sort();
    // "_" (5F) sorts after the upper-cased letters (41-5A); ties by bytes put upper case first.
    EXPECT_EQ(Rows(list),
              (Strings{"/X/a", "/x/A", "/x/B", "/x/b", "/x/_", "/x/\x83\x41", "/x/\x83\x62"}));
}

TEST(LogFileList, FirstTenAndTopRowAfterDeletes) {
    TLogFileList list(SameBytes);
    for (int i = 0; i < 12; ++i) list.AddLogFile("f" + std::to_string(i));
    const Strings ten = list.FirstTen();
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front(), "f0");
    EXPECT_EQ(ten.back(), "f9");

    list.SetTopRow(11);
    list.Select(11);
    list.DeleteSelected();
    EXPECT_EQ(list.TopRow(), 10) << "the top row stays inside the list";
    list.SetTopRow(40);
    EXPECT_EQ(list.TopRow(), 0);
}

}  // namespace
