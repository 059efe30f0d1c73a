// MakeMesListNew: the post state machine over whole log files.
#include <gtest/gtest.h>

#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/post_records.h"
#include "engine_test_util.h"

using namespace engine;
using namespace engine_test;

namespace {

// Each test gets its own temporary folder and one fake quote matcher, whose call count keeps
// growing across every Posts call made in the same test.
class PostRecords : public ::testing::Test {
protected:
    // Writes the lines as one log file and reads it into a fresh list, so only the posts of that
    // file come back.
    MesList Posts(const std::vector<std::string>& lines) {
        MesList list;
        MakeMesListNew(&matcher, list, dir.Write("log.txt", Log(lines)));
        return list;
    }
    TempDir dir;
    FakeQuoteMatcher matcher;
};

// The number text "00123" is read as 123, and the four title characters count as pure characters,
// so a post with no body already totals 4.
const std::string kHeader = LongHeader("00123", "ABC01234", J("たろう"), J("題名四字"));
const std::string kDate = DateLine(" 5", "98/10/01 12:34");

TEST_F(PostRecords, EightLineLogGivesOnePost) {
    const MesList list = Posts({RoomLine(), kHeader, kDate, J("本文は十文字ちょうど"), ">abcdef",
                                "", kEndMark, J("その他の画面")});
    ASSERT_EQ(list.size(), 1u);
    const MesRecord& p = list[0];
    EXPECT_EQ(p.Number, 123);
    EXPECT_EQ(p.ID, "ABC01234");
    EXPECT_EQ(p.Handle, J("たろう"));
    EXPECT_EQ(p.Title, J("題名四字"));
    EXPECT_EQ(p.RoomNo, 5);
    EXPECT_EQ(p.Posted, EncodeDateTime(1998, 10, 1, 12, 34));
    // 14 is the 4 title characters plus the 10 body characters; the quoted line adds all 7 of its
    // characters, quote mark included, and the blank line adds nothing.
    EXPECT_EQ(p.PureChars, 14);
    EXPECT_EQ(p.QuotedChars, 7);
    EXPECT_EQ(p.TotalChars, 21);
    // The matcher is asked about body lines with something to count, and nothing else.
    EXPECT_EQ(matcher.calls, 2);
}

// A body ends at the next header, so "body" belongs to the first post: 3 title characters plus its
// own 4.
TEST_F(PostRecords, ShortHeaderAndBothFormsInOneFile) {
    const MesList list =
        Posts({ShortHeader("045", "XYZ98765", "nick", "abc"), kDate, "body", kHeader,
               DateLine("12", "03/01/31 23:59"), J("＞引用"), J("　≫も"), " |x", "plain"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Number, 45);
    EXPECT_EQ(list[0].ID, "XYZ98765");
    EXPECT_EQ(list[0].PureChars, 3 + 4);
    EXPECT_EQ(list[0].QuotedChars, 0);
    EXPECT_EQ(list[1].RoomNo, 12);
    EXPECT_EQ(list[1].Posted, EncodeDateTime(2003, 1, 31, 23, 59));
    // The expected counts 3, 2 and 2 leave out the leading wide space and the leading space of the
    // last two quoted lines.
    EXPECT_EQ(list[1].QuotedChars, 3 + 2 + 2);
    // The 4 title characters plus the 5 of "plain".
    EXPECT_EQ(list[1].PureChars, 4 + 5);
}

// Each case lists the lines of one file and the TotalChars of every post read from it; each total
// is 4 title characters plus the counted body text.
TEST_F(PostRecords, StateMachineEdges) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<int64_t> totals;  // TotalChars of each post, in order
    } cases[] = {
        {"room line between header and date", {kHeader, RoomLine(), kDate, "abc"}, {7}},
        {"room line in the body is not counted", {kHeader, kDate, RoomLine(), "ab"}, {6}},
        {"header after header loses both",
         {kHeader, kHeader, kDate, "abc", kHeader, kDate, "x"},
         {5}},
        {"header and date at the end of the file", {kHeader, kDate}, {4}},
        {"header as the last line", {kHeader, kDate, "ab", kHeader}, {6}},
        {"end mark in Idle does nothing", {kEndMark, kHeader, kDate, "a"}, {5}},
        {"end mark in HeaderSeen drops the post",
         {kHeader, kEndMark, kDate, "a", kHeader, kDate},
         {4}},
        {"end mark ends the body", {kHeader, kDate, "a", kEndMark, "ignored text"}, {5}},
        {"date-shaped and blank lines in the body count",
         {kHeader, kDate, kDate, ""},
         {4 + CountChars(kDate)}},
        {"text only", {"menu", kDate, "x"}, {}},
        {"next header ends a body", {kHeader, kDate, "ab", kHeader, kDate, "abc"}, {6, 7}},
    };
    for (const Case& c : cases) {
        const MesList list = Posts(c.lines);
        std::vector<int64_t> totals;
        for (const MesRecord& p : list) totals.push_back(p.TotalChars);
        EXPECT_EQ(totals, c.totals) << c.name;
    }
}

// The Title field keeps only 42 of the 60 characters while the count uses all 60; the masked ID
// and the empty handle are stored unchanged.
TEST_F(PostRecords, HiddenIDAndLongFieldsAreKeptAsRecorded) {
    const std::string longTitle(60, 'T');
    const MesList list = Posts({LongHeader("00007", "********", "", longTitle), kDate});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ID, "********");
    EXPECT_EQ(list[0].Handle, "");
    EXPECT_EQ(list[0].Title, std::string(42, 'T'));
    EXPECT_EQ(list[0].PureChars, 60) << "the whole title is counted";
}

// Three files into one list: the body opening b.log is not added to a.log's post (7 is 4 title
// plus "abc"), and the header ending b.log never pairs with the date opening c.log.
TEST_F(PostRecords, PostsNeverContinueIntoTheNextFile) {
    MesList list;
    MakeMesListNew(&matcher, list, dir.Write("a.log", Log({kHeader, kDate, "abc"})));
    MakeMesListNew(&matcher, list, dir.Write("b.log", Log({"more body", kHeader})));
    MakeMesListNew(&matcher, list, dir.Write("c.log", Log({kDate, "x"})));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].TotalChars, 7);
}

// Years 87 to 99 map to 19xx and 00 to 86 to 20xx; formatting the stored time gives back the same
// stamp text.
TEST_F(PostRecords, TwoDigitYearsFallIn1987To2086) {
    struct Case {
        const char* stamp;
        int year;
    } cases[] = {{"87/04/01 00:00", 1987},
                 {"99/12/31 23:59", 1999},
                 {"00/01/01 00:00", 2000},
                 {"86/12/31 23:59", 2086},
                 {"98/04/15 08:05", 1998}};
    for (const Case& c : cases) {
        const MesList list = Posts({kHeader, DateLine("01", c.stamp)});
        ASSERT_EQ(list.size(), 1u);
        int y, mo, d, h, mi;
        DecodeDateTime(list[0].Posted, y, mo, d, h, mi);
        EXPECT_EQ(y, c.year) << c.stamp;
        EXPECT_EQ(FormatShortStamp(list[0].Posted), c.stamp);
    }
}

TEST_F(PostRecords, InvalidDateStopsWithTheStampTheFileAndTheLine) {
    // Month 13, 31 April, 29 February of 1999, hour 24, minute 60, month 0 and day 0.
    const char* bad[] = {"98/13/01 00:00", "98/04/31 10:00", "99/02/29 10:00", "98/10/01 24:00",
                         "98/10/01 12:60", "98/00/10 12:00", "98/10/00 12:00"};
    for (const char* stamp : bad) {
        MesList list;
        // Lines 1-3 a good post; the room line counts as a line; the bad date line is line 6,
        // and the post fails only at its end, two lines further on.
        const std::string path = dir.Write(
            "bad.log",
            Log({kHeader, kDate, "ok", RoomLine(), kHeader, DateLine(" 1", stamp), "x", "y"}));
        try {
            MakeMesListNew(&matcher, list, path);
            FAIL() << "no error for " << stamp;
        } catch (const ELogDateError& e) {
            // The stamp in the message has ":00" seconds appended to the text read from the file.
            const std::string message =
                "'" + std::string(stamp) + ":00" + J("' は日付または時刻ではありません");
            EXPECT_EQ(e.Message(), message + " (" + path + J(" の 6 行目)"));
            // Format keeps a %s slot where Message puts the path.
            EXPECT_EQ(e.Format, message + J(" (%s の 6 行目)"));
            EXPECT_EQ(e.Path, path);
            EXPECT_EQ(e.Line, 6);
        }
        EXPECT_EQ(list.size(), 1u) << "the post before stays, the bad one is not appended";
    }
    // 2000 is a leap year (00 reads as 2000).
    EXPECT_EQ(Posts({kHeader, DateLine(" 1", "00/02/29 10:00")}).size(), 1u);
}

TEST_F(PostRecords, BadInputNeverCrashesNorPassesSilently) {
    // Binary garbage: whatever it holds, every post read from it is well formed.
    std::string garbage(300000, '\0');
    // A fixed seed makes the garbage the same on every run; the only check is that each post's
    // total equals its pure plus quoted characters.
    std::srand(5);
    for (char& c : garbage) c = static_cast<char>(std::rand());
    MesList list;
    MakeMesListNew(&matcher, list, dir.Write("garbage.bin", garbage));
    for (const MesRecord& p : list) EXPECT_EQ(p.TotalChars, p.PureChars + p.QuotedChars);

    // An empty file has no post.
    list.clear();
    MakeMesListNew(&matcher, list, dir.Write("empty.log", ""));
    EXPECT_TRUE(list.empty());

    // A 70000-byte body line, a body line holding NUL, and a NUL before a quote mark.
    std::string big;
    for (int i = 0; i < 35000; ++i) big += J("字");
    // 35000 characters make the 70000-byte line; each three-byte line holding a NUL adds 2, so the
    // NUL itself is not counted.
    list = Posts({kHeader, kDate, big, std::string("a\0b", 3), std::string("\0>q", 3), ">q"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].PureChars, 4 + 35000 + 2 + 2) << "the matcher stops at NUL: not quoted";
    // Only the final ">q" counts as quoted.
    EXPECT_EQ(list[0].QuotedChars, 2);

    // A folder given as a log.
    try {
        // dir.Path("") names the temporary folder itself, which cannot be opened as a log.
        MakeMesListNew(&matcher, list, dir.Path(""));
        FAIL() << "no error for a folder";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ ") + dir.Path("") + J(" は開けません"));
    }
}

TEST_F(PostRecords, WithoutAMatcherNothingIsQuoted) {
    MesList list;
    // With no matcher the ">abc" line counts as pure: 4 title plus 4.
    MakeMesListNew(nullptr, list, dir.Write("log.txt", Log({kHeader, kDate, ">abc"})));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].QuotedChars, 0);
    EXPECT_EQ(list[0].PureChars, 8);
}

}  // namespace
