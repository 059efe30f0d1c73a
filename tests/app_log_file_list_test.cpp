// The check list's model: adding by identity, the check buttons, delete, SORT.
#include <gtest/gtest.h>

#include "app/log_file_list.h"
#include "app/settings.h"
#include "app_test_util.h"

namespace {

using app::TLogFileList;
using app_test::J;

bool SameBytes(const std::string& a, const std::string& b) {
    return a == b;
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
    TLogFileList list(app::SystemEnvironment().SameFile);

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
