// Report lines byte for byte: numbers with commas, the quote ratio, member, totals and top lines.
#include <gtest/gtest.h>

#include "engine/report.h"
#include "engine_test_util.h"

using namespace engine;
using engine_test::J;

namespace {

std::string Sp(size_t n) {
    return std::string(n, ' ');
}

// Digits are grouped by three from the right; values past 32 bits, such as 5,000,000,000, keep
// every group.
TEST(FormatComma, Groups) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {999, "999"},
                 {1000, "1,000"},
                 {12345, "12,345"},
                 {999999, "999,999"},
                 {1234567, "1,234,567"},
                 {2147483647, "2,147,483,647"},
                 {5000000000LL, "5,000,000,000"}};
    for (const Case& c : cases) EXPECT_EQ(FormatComma(c.value), c.text) << c.value;
}

// The ratio is shown with two decimals, rounded half up and padded to 6 bytes: 1/800 is 0.125% and
// shows as " 0.13%"; 100.00% takes 7 bytes, and a total of 0 yields "00.00" with no percent sign
// instead of a division.
TEST(QuoteRatio, ExactHalfRoundsUp) {
    struct Case {
        int64_t quoted, total;
        const char* text;
    } cases[] = {
        {1, 800, " 0.13%"},    // 0.125
        {1, 20000, " 0.01%"},  // 0.005
        {1, 40000, " 0.00%"},  // 0.0025
        {1, 16, " 6.25%"},
        {1, 8, "12.50%"},
        {1, 3, "33.33%"},
        {2, 3, "66.67%"},
        {1, 6, "16.67%"},
        {0, 5, " 0.00%"},
        {5, 5, "100.00%"},
        {0, 0, "00.00"},
        {999949, 1000000, "99.99%"},   // 99.9949
        {999950, 1000000, "100.00%"},  // 99.995 rounds up to 100.00
        // Sums beyond 32 bits stay exact.
        {3000000000LL, 9000000000LL, "33.33%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteRatioText(c.quoted, c.total), c.text) << c.quoted << "/" << c.total;
}

// Average is total divided by posts in double, so every caller passes a nonzero posts count.
RankRecord Member(const char* id, const std::string& handle, int64_t total, int64_t quoted,
                  int64_t posts, int32_t charRank, int32_t mesRank, int32_t aveRank) {
    RankRecord m;
    m.ID = id;
    m.Handle = handle;
    m.TotalChars = total;
    m.QuotedChars = quoted;
    m.Posts = posts;
    m.Average = static_cast<double>(total) / static_cast<double>(posts);
    m.CharRank = charRank;
    m.MesRank = mesRank;
    m.AveRank = aveRank;
    return m;
}

TEST(ReportLines, MemberLinesInBothKinds) {
    // 1234 / 3 = 411.33 shows as 411, and 100 / 1234 = 8.103% shows as 8.10%. ByChars leads with
    // CharRank 1 and puts characters before posts; ByPosts leads with MesRank 2, puts posts first
    // and shows CharRank beside the characters.
    const RankRecord m = Member("ABC01234", J("たろう"), 1234, 100, 3, 1, 2, 4);
    const std::string byChars = MemberLine(ByChars, m);
    EXPECT_EQ(byChars, "   1 ABC01234 " + J("たろう") + Sp(10) + " " + "       1,234 " +
                           "      3(   2) " + "   411(   4) " + " 8.10%");
    EXPECT_EQ(byChars.size(), 77u);
    const std::string byPosts = MemberLine(ByPosts, m);
    EXPECT_EQ(byPosts, "   2 ABC01234 " + J("たろう") + Sp(10) + " " + "      3 " +
                           "       1,234(   1)" + "    411(   4) " + " 8.10%");
    EXPECT_EQ(byPosts.size(), 77u);
    // The average is cut toward zero: 299.9 shows as 299.
    EXPECT_EQ(MemberLine(ByChars, Member("ABC01234", "h", 2999, 0, 10, 1, 1, 1)).substr(58, 6),
              "   299");
}

TEST(ReportLines, ColumnsOfLargeAndOddValues) {
    // 1,234,567 characters fill bytes 32-43 of a ByChars line.
    const std::string wide =
        MemberLine(ByChars, Member("ABC01234", "h", 1234567, 0, 1000, 1, 1, 1));
    EXPECT_EQ(wide.substr(31, 12), "   1,234,567");
    EXPECT_EQ(wide.size(), 77u);
    // A ratio of 100 percent takes 7 bytes: a 78-byte line.
    const std::string full = MemberLine(ByChars, Member("ABC01234", "h", 50, 50, 1, 1, 1, 1));
    EXPECT_EQ(full.size(), 78u);
    EXPECT_EQ(full.substr(71), "100.00%");
    // No counted character: the ratio text instead of a ratio.
    EXPECT_EQ(MemberLine(ByPosts, Member("ABC01234", "h", 0, 0, 2, 1, 1, 1)).substr(71), "00.00");
    // A handle of 18 bytes and a value wider than its field shift the rest of the line.
    const std::string shifted = MemberLine(
        ByChars, Member("ABC01234", std::string(18, 'H'), 10000000000LL, 0, 10000000, 1, 1, 1));
    EXPECT_EQ(shifted.substr(14, 20), std::string(18, 'H') + " 1");
    EXPECT_EQ(shifted.size(), 77u + 2 + 2 + 3);  // handle, characters, posts
    // Bytes of any value, NUL included, are written as they are.
    EXPECT_EQ(MemberLine(ByChars, Member("ABC01234", std::string("a\0b", 3), 1, 0, 1, 1, 1, 1))
                  .substr(14, 4),
              std::string("a\0b ", 4));
}

TEST(ReportLines, TotalsLine) {
    // Sums: 3 members, 24 + 9 + 6 = 39 characters, 2 + 1 + 1 = 4 posts, an average of 39 / 4 =
    // 9.75 cut to 9, and a ratio of 11 quoted / 39 = 28.205% shown as 28.21%.
    const RankList list = {Member("AAA00001", "a", 24, 7, 2, 1, 1, 1),
                           Member("BBB00002", "b", 9, 4, 1, 2, 2, 2),
                           Member("CCC00003", "c", 6, 0, 1, 3, 2, 3)};
    const std::string byChars = TotalsLine(ByChars, list);
    EXPECT_EQ(byChars, J("合計") + "      3" + J(" 人") + Sp(17) + "          39" + " " +
                           "      4" + Sp(6) + "      9" + Sp(7) + "28.21%");
    EXPECT_EQ(byChars.size(), 77u);
    const std::string byPosts = TotalsLine(ByPosts, list);
    EXPECT_EQ(byPosts, J("合計") + "      3" + J(" 人") + Sp(17) + "      4 " + "          39" +
                           Sp(6) + "      9" + Sp(7) + "28.21%");
    // An empty list gives zeros in every column and the "00.00" ratio text, with no division by
    // zero.
    EXPECT_EQ(TotalsLine(ByChars, {}), J("合計") + "      0" + J(" 人") + Sp(17) + Sp(11) + "0" +
                                           " " + Sp(6) + "0" + Sp(6) + Sp(6) + "0" + Sp(7) +
                                           "00.00");
}

TEST(ReportLines, TopPostLines) {
    MesRecord p;
    p.Number = 10;
    p.RoomNo = 3;
    p.ID = "ABC01234";
    p.Handle = J("たろう");
    // The time shows as two-digit year, month and day, then hour:minute.
    p.Posted = EncodeDateTime(2001, 4, 1, 9, 5);
    p.TotalChars = 12345;
    p.QuotedChars = 7;
    const std::string top = TopCharLine(p);
    // The post number is zero-padded to 5 digits, the room number is padded with a space to 2, and
    // the characters use commas in a 6-byte field.
    EXPECT_EQ(top, J("最高文字数発言   #") + "00010( 3)01/04/01 09:05 ABC01234 " + J("たろう") +
                       Sp(10) + "12,345" + J("文字"));
    EXPECT_EQ(top.size(), 77u);
    // Room 42 and number 99999 fill their fields exactly, so the line stays 77 bytes.
    p.RoomNo = 42;
    p.Number = 99999;
    const std::string quoted = TopQuoteLine(p);
    EXPECT_EQ(quoted, J("最高引用文字発言 #") + "99999(42)01/04/01 09:05 ABC01234 " + J("たろう") +
                          Sp(10) + "     7" + J("文字"));
    EXPECT_EQ(quoted.size(), 77u);
}

TEST(ReportLines, FixedLinesAre77Bytes) {
    std::vector<std::string> lines;
    // An empty list with the starting top posts still yields 10 lines through the callback.
    WriteReport(ByChars, {}, StartingTopPost(), StartingTopPost(),
                [&](const std::string& l) { lines.push_back(l); });
    ASSERT_EQ(lines.size(), 10u);
    for (size_t i : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u}) EXPECT_EQ(lines[i].size(), 77u) << i;
    // The ratio text of an empty total has no percent sign.
    EXPECT_EQ(lines[5].size(), 76u);
    lines.clear();
    // The ByPosts report changes only the heading and the order of its columns, so its member
    // header also stays 77 bytes.
    WriteReport(ByPosts, {}, StartingTopPost(), StartingTopPost(),
                [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(lines[0], J("【発言数順集計】"));
    EXPECT_EQ(lines[2].size(), 77u);
}

}  // namespace
