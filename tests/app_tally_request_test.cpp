// The run's inputs from the window's state, and the general error handler's "." rule.
#include <gtest/gtest.h>

#include "app/app_texts.h"
#include "app/quote_pattern.h"
#include "app/tally_request.h"
#include "app_test_util.h"

namespace {

using app_test::J;

// BuildTallyRequest gets a three-file list with entries 0 and 2 checked, radio indexes 1 and 2,
// four range texts and a matcher. The request must carry each of these, with the checked files
// kept in list order.
TEST(TallyRequest, BuiltFromTheListTheRadiosTheRangesAndTheMatcher) {
    // The key function builds a FileKey from the path alone, so none of the listed files has to
    // exist on disk.
    app::TLogFileList list([](const std::string& p) { return app::FileKey{p, false, 0, 0}; });
    for (const char* p : {"/l/c.log", "/l/a.log", "/l/b.log"}) list.AddLogFile(p);
    list.SetChecked(0, true);
    list.SetChecked(2, true);
    app::MainSettings ranges;
    ranges.DateFrom = "1998/04/01";
    ranges.DateTo = "1998/04/30";
    ranges.NumberFrom = "00101";
    ranges.NumberTo = "00200";
    app::TQuotePattern pattern;
    ASSERT_TRUE(pattern.Apply("^>"));

    // Only checked entries reach CheckedFiles, in list order: entry 0 "/l/c.log", then entry 2
    // "/l/b.log". The unchecked "/l/a.log" at index 1 is left out, even though it sorts first by
    // name.
    const engine::TallyRequest r = app::BuildTallyRequest(list, 1, 2, ranges, pattern.Matcher());
    EXPECT_EQ(r.CheckedFiles, (std::vector<std::string>{"/l/c.log", "/l/b.log"}));
    EXPECT_EQ(r.TallyKind, engine::ByPosts);
    EXPECT_EQ(r.PeriodMode, engine::PeriodNumber);
    EXPECT_EQ(r.DateFrom, "1998/04/01");
    EXPECT_EQ(r.DateTo, "1998/04/30");
    EXPECT_EQ(r.NumberFrom, "00101");
    EXPECT_EQ(r.NumberTo, "00200");
    // The request holds the address of the pattern's own matcher, as the pointer comparison shows,
    // so pattern must outlive r.
    ASSERT_EQ(r.QuoteMatcher, &pattern.Matcher());
    EXPECT_EQ(r.QuoteMatcher->Match("> q"), 1);

    // Radio groups without a selection pass -1 through; empty ranges stay empty.
    const engine::TallyRequest none =
        app::BuildTallyRequest(list, -1, -1, app::MainSettings{}, pattern.Matcher());
    EXPECT_EQ(none.TallyKind, -1);
    EXPECT_EQ(none.PeriodMode, -1);
    EXPECT_EQ(none.DateFrom, "");
    EXPECT_EQ(none.NumberTo, "");
}

// A dot is added only when the last byte is above '.'. So "a/" (0x2F) gains one, while "a-"
// (0x2D), "'x'" (0x27) and "abc." keep their text. The empty string stays empty, and the CP932
// text gets a dot because its last byte is above '.'.
TEST(AppTexts, AClosingDotFollowsALastByteAboveTheDot) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {J("正規表現が不正です"), J("正規表現が不正です") + "."},
        {"abc", "abc."},
        {"abc.", "abc."},
        {"a-", "a-"},
        {"a/", "a/."},
        {"'x'", "'x'"},
        {"a1", "a1."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::text::WithClosingDot(c.in), c.want) << c.in;
}

// The texts are compared byte for byte, with the Japanese ones converted to CP932 through J first.
TEST(AppTexts, FixedTexts) {
    EXPECT_EQ(app::text::AppTitle(), "Velk Tarnel Ver 0.02");
    EXPECT_EQ(app::text::AboutText(), J("Ｖｅｌｋ Tarnel for AirCraft 97") + "\r\n  Ver 0.02");
    EXPECT_EQ(app::text::CannotWrite(), J("%s に書き込めません"));
    EXPECT_EQ(app::text::NotADate(), J("'%s' は日付ではありません"));
    EXPECT_EQ(app::text::BadPattern(), J("正規表現が不正です"));
}

}  // namespace
