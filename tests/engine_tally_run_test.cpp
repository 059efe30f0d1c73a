// MakeMesCount: whole runs over log files, report byte for byte, and the failures of a run.
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/tally_run.h"
#include "engine/texts.h"
#include "engine_test_util.h"

using namespace engine;
using namespace engine_test;

namespace {

std::string Sp(size_t n) {
    return std::string(n, ' ');
}

// Both logs are rebuilt for each test. In a.log, posts 10 and 12 share ID ABC01234 under two
// handles, and post 13 carries the deleted ID ********. In b.log, post 14's title starts with
// 発言者削除, so only post 15 counts there.
class TallyRun : public ::testing::Test {
protected:
    void SetUp() override {
        a = dir.Write("a.log", Log({RoomLine(), J("メニュー画面"),
                                    LongHeader("00010", "ABC01234", J("たろう"), J("こんにちは")),
                                    DateLine(" 3", "98/04/01 09:15"), J("本日は晴天なり"),
                                    J("> 引用された行"), kEndMark,
                                    ShortHeader("011", "XYZ00001", J("はなこ"), "Re:"),
                                    DateLine("03", "98/04/02 23:59"), J("はい"), J("＞本日は"),
                                    LongHeader("00012", "ABC01234", J("たろう２"), J("追記")),
                                    DateLine(" 3", "98/04/03 00:00"), J("ＡＢＣ"),
                                    LongHeader("00013", "********", "", J("削除")),
                                    DateLine(" 3", "98/04/03 00:01"), "xxxxx"}));
        b = dir.Write("b.log",
                      Log({LongHeader("00014", "QQQ00009", J("じろう"), J("発言者削除です")),
                           DateLine(" 3", "98/04/04 10:00"), "abc",
                           LongHeader("00015", "QQQ00009", J("じろう"), "hi"),
                           DateLine(" 3", "98/04/05 10:00"), "ab cd"}));
        request.CheckedFiles = {a, b};
        request.QuoteMatcher = &matcher;
    }

    // Each call runs a full tally into a fresh vector, so two calls can be compared line for line.
    std::vector<std::string> Run() {
        std::vector<std::string> lines;
        MakeMesCount(request, [&](const std::string& l) { lines.push_back(l); });
        return lines;
    }

    // Returns the message of the first EVelkError a run throws, or "no error" if none is thrown.
    // Exceptions of other types pass through to the test.
    std::string Failure() {
        try {
            Run();
        } catch (const EVelkError& e) {
            return e.Message();
        }
        return "no error";
    }

    TempDir dir;
    FakeQuoteMatcher matcher;
    TallyRequest request;
    std::string a, b;
};

// Post 10 holds both the most characters (19) and the most quoted characters (7), so both top
// lines name it. They read the same whichever way the table is sorted.
const std::string kTopLines[2] = {J("最高文字数発言   #") + "00010( 3)98/04/01 09:15 ABC01234 " +
                                      J("たろう") + Sp(10) + "    19" + J("文字"),
                                  J("最高引用文字発言 #") + "00010( 3)98/04/01 09:15 ABC01234 " +
                                      J("たろう") + Sp(10) + "     7" + J("文字")};

// Members are sorted by characters. Each parenthesised figure is the member's rank in that column.
// The total's quote rate is (7+4)/39 = 28.21%, and ABC01234's average is 24/2 = 12.
TEST_F(TallyRun, ReportByChars) {
    const std::vector<std::string> want = {
        J("【発言文字数順集計】"),
        std::string(77, '='),
        J("順位     ＩＤ ハンドル           発言文字数        発言数   平均文字数 引用率"),
        "*" + std::string(75, '-') + "*",
        "   1 ABC01234 " + J("たろう２") + Sp(8) + " " + Sp(10) + "24 " + "      2(   1) " +
            "    12(   1) " + "29.17%",
        "   2 XYZ00001 " + J("はなこ") + Sp(10) + " " + Sp(11) + "9 " + "      1(   2) " +
            "     9(   2) " + "44.44%",
        "   3 QQQ00009 " + J("じろう") + Sp(10) + " " + Sp(11) + "6 " + "      1(   2) " +
            "     6(   3) " + " 0.00%",
        std::string(77, '-'),
        J("合計") + "      3" + J(" 人") + Sp(17) + Sp(10) + "39" + " " + "      4" + Sp(6) +
            "      9" + Sp(7) + "28.21%",
        "*" + std::string(75, '-') + "*",
        kTopLines[0],
        kTopLines[1],
        std::string(77, '='),
    };
    EXPECT_EQ(Run(), want);
    // A second run on the same request must not add to the first.
    EXPECT_EQ(Run(), want) << "a second run does not add to the first";
}

TEST_F(TallyRun, ReportByPosts) {
    request.TallyKind = ByPosts;
    const std::vector<std::string> lines = Run();
    // Thirteen lines are the ten fixed lines of every report plus one line per counted member.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], J("【発言数順集計】"));
    EXPECT_EQ(lines[2],
              J("順位     ＩＤ ハンドル          発言数         発言文字数   平均文字数 引用率"));
    EXPECT_EQ(lines[4], "   1 ABC01234 " + J("たろう２") + Sp(8) + " " + "      2 " + Sp(10) +
                            "24(   1)" + "     12(   1) " + "29.17%");
    EXPECT_EQ(lines[5], "   2 QQQ00009 " + J("じろう") + Sp(10) + " " + "      1 " + Sp(11) +
                            "6(   3)" + "      6(   3) " + " 0.00%");
    EXPECT_EQ(lines[6], "   2 XYZ00001 " + J("はなこ") + Sp(10) + " " + "      1 " + Sp(11) +
                            "9(   2)" + "      9(   2) " + "44.44%");
    EXPECT_EQ(lines[8], J("合計") + "      3" + J(" 人") + Sp(17) + "      4 " + Sp(10) + "39" +
                            Sp(6) + "      9" + Sp(7) + "28.21%");
    EXPECT_EQ(lines[10], kTopLines[0]);
    EXPECT_EQ(lines[11], kTopLines[1]);
}

// The date period covers two whole days: post 11 at 98/04/02 23:59 and post 12 at 98/04/03 00:00.
// Post 13 falls inside the period but is deleted. Column 18 of the top lines holds the post
// number.
TEST_F(TallyRun, PeriodsChooseThePosts) {
    request.PeriodMode = PeriodDate;
    request.DateFrom = "1998/04/02";
    request.DateTo = "1998/04/03";
    std::vector<std::string> lines = Run();
    ASSERT_EQ(lines.size(), 12u);  // ABC (post 12) and XYZ (post 11)
    EXPECT_EQ(lines[4].substr(5, 8), "XYZ00001");
    EXPECT_EQ(lines[5].substr(5, 8), "ABC01234");
    EXPECT_EQ(lines[9].substr(18, 5), "00011");

    // Only post 15 falls in 15..20. With no quote in the period, the top quote line falls back to
    // the starting post numbered 00000.
    request.PeriodMode = PeriodNumber;
    request.NumberFrom = "00015";
    request.NumberTo = "00020";
    lines = Run();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[4].substr(5, 8), "QQQ00009");
    EXPECT_EQ(lines[8].substr(18, 5), "00015");
    EXPECT_EQ(lines[8].substr(27, 14), "98/04/05 10:00");
    EXPECT_EQ(lines[9].substr(18, 5), "00000") << "no quoted character in the period";
}

// Neither a zero-byte file nor a file with text but no post header yields a post. Either way the
// report keeps its ten fixed lines, and the top lines show the starting post: 00000, 87/04/01
// 00:00, ID ********.
TEST_F(TallyRun, EmptyRunWritesTenLines) {
    request.CheckedFiles = {dir.Write("empty.log", ""), dir.Write("text.log", "menu\r\n")};
    const std::vector<std::string> want = {
        J("【発言文字数順集計】"),
        std::string(77, '='),
        J("順位     ＩＤ ハンドル           発言文字数        発言数   平均文字数 引用率"),
        "*" + std::string(75, '-') + "*",
        std::string(77, '-'),
        J("合計") + "      0" + J(" 人") + Sp(17) + Sp(11) + "0 " + Sp(6) + "0" + Sp(6) + Sp(6) +
            "0" + Sp(7) + "00.00",
        "*" + std::string(75, '-') + "*",
        J("最高文字数発言   #") + "00000( 0)87/04/01 00:00 ******** " + Sp(16) + "     0" +
            J("文字"),
        J("最高引用文字発言 #") + "00000( 0)87/04/01 00:00 ******** " + Sp(16) + "     0" +
            J("文字"),
        std::string(77, '='),
    };
    EXPECT_EQ(Run(), want);
    // A period that no post falls in gives the same report.
    request.CheckedFiles = {a, b};
    // Every post here is numbered below 00100. The run ends without the failure that an unreadable
    // upper bound causes later in FailuresStopTheRunInTheirOrder.
    request.PeriodMode = PeriodNumber;
    request.NumberFrom = "00100";
    request.NumberTo = "junk";
    EXPECT_EQ(Run(), want);
}

// A rate of 100.00% takes one more character than the 77-byte rule lines, so both the member line
// and the total line grow to 78 bytes.
TEST_F(TallyRun, FullyQuotedMemberMakesA78ByteLine) {
    request.CheckedFiles = {
        dir.Write("q.log", Log({LongHeader("00001", "ABC01234", "h", J("　　")),
                                DateLine(" 1", "99/01/01 00:00"), J("＞全部引用")}))};
    const std::vector<std::string> lines = Run();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[4].size(), 78u);
    EXPECT_EQ(lines[4].substr(71), "100.00%");
    EXPECT_EQ(lines[6].substr(71), "100.00%");
}

TEST_F(TallyRun, FailuresStopTheRunInTheirOrder) {
    const std::string bad = dir.Write("bad.log", Log({LongHeader("00001", "ABC01234", "h", "title"),
                                                      DateLine(" 1", "98/02/30 10:00")}));
    const std::string missing = dir.Path("missing.log");
    const std::string openMessage = J("ﾌｧｲﾙ ") + missing + J(" は開けません");
    const std::string dateMessage =
        J("'98/02/30 10:00:00' は日付または時刻ではありません (") + bad + J(" の 2 行目)");

    request.CheckedFiles = {a, missing};
    EXPECT_EQ(Failure(), openMessage);
    request.CheckedFiles = {a, bad, missing};
    EXPECT_EQ(Failure(), dateMessage);
    request.CheckedFiles = {dir.Path("")};
    EXPECT_EQ(Failure(), J("ﾌｧｲﾙ ") + dir.Path("") + J(" は開けません"));

    // A bound error is met with the first post but every file is read first.
    request.PeriodMode = PeriodDate;
    // An unreadable period bound only surfaces once every file has been read. File failures
    // therefore still win, and the bound's message appears only when all files read cleanly.
    request.DateFrom = "1998/99/01";
    request.CheckedFiles = {a, missing};
    EXPECT_EQ(Failure(), openMessage);
    request.CheckedFiles = {a, bad};
    EXPECT_EQ(Failure(), dateMessage);
    request.CheckedFiles = {a, b};
    EXPECT_EQ(Failure(), J("'1998/99/01' は日付または時刻ではありません"));
    request.PeriodMode = PeriodNumber;
    request.NumberFrom = "00001";
    request.NumberTo = "x";
    EXPECT_EQ(Failure(), J("'x' は整数ではありません"));
    // No receiver call happens before a failure.
    int calls = 0;
    // The conversion error is raised before the receiver is called even once.
    EXPECT_THROW(MakeMesCount(request, [&](const std::string&) { ++calls; }), EConvertError);
    EXPECT_EQ(calls, 0);
}

// Listing the same file twice reads it twice. Post 15 is counted twice, giving 2 posts and 12
// characters, which is an average of 6.
TEST_F(TallyRun, SameLogTwiceCountsTwice) {
    request.CheckedFiles = {b, b};
    const std::vector<std::string> lines = Run();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[4], "   1 QQQ00009 " + J("じろう") + Sp(10) + " " + Sp(10) + "12 " +
                            "      2(   1) " + "     6(   1) " + " 0.00%");
}

TEST_F(TallyRun, NothingCheckedMessage) {
    EXPECT_EQ(text::NothingChecked(), J("集計対象がチェックされていません"));
}

}  // namespace
