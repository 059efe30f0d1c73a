// The period dialog's rules: steps, the typed post number, OK on numbers, texts and dates.
#include <gtest/gtest.h>

#include "app/app_texts.h"
#include "app/period.h"
#include "app_test_util.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/texts.h"

namespace {

using app_test::J;

// Reads text through app::ParseDay, whose day numbers put 1899/12/30 at 0 and count earlier days
// as negative, so the steps below can be checked as plain integer arithmetic.
int64_t Day(const char* text) {
    return app::ParseDay(text);
}

// A step keeps the span to−from and moves the range next to itself. Forward, 1998/04/01–04/30
// (span 29) gives from = to+1 = 05/01 and to = 05/01+29 = 05/30. Back, to = from−1 = 03/31 and
// from = 03/31−29 = 03/02. With 04/10–04/01 (span −9), forward gives from = 04/02 and to = 04/02−9
// = 03/24.
TEST(Period, DateStepsMoveByTheRangesOwnLength) {
    struct Case {
        const char *from, *to;
        bool forward;
        const char *wantFrom, *wantTo;
    } cases[] = {
        {"1998/04/01", "1998/04/30", true, "1998/05/01", "1998/05/30"},
        {"1998/04/01", "1998/04/30", false, "1998/03/02", "1998/03/31"},
        {"2000/02/28", "2000/02/28", true, "2000/02/29", "2000/02/29"},
        {"1999/12/31", "1999/12/31", true, "2000/01/01", "2000/01/01"},
        {"2000/03/01", "2000/03/02", false, "2000/02/28", "2000/02/29"},
        // Start after end: the span is negative and the step follows the arithmetic.
        {"1998/04/10", "1998/04/01", true, "1998/04/02", "1998/03/24"},
    };
    for (const auto& c : cases) {
        int64_t from = Day(c.from), to = Day(c.to);
        if (c.forward) {
            app::StepDatesForward(from, to);
        } else {
            app::StepDatesBack(from, to);
        }
        EXPECT_EQ(app::FormatDay(from), c.wantFrom) << c.from << " " << c.to << " " << c.forward;
        EXPECT_EQ(app::FormatDay(to), c.wantTo) << c.from << " " << c.to << " " << c.forward;
    }
}

// The same moves on post numbers, with caps at both ends. Forward, 00101–00200 (span 99) becomes
// 00201–00300. When the end would pass 65000 it stops at 65000 and the start at 64999, so
// 60000–64999 gives 64999–65000. Back, the start stops at 00001 and the end at 00002, so
// 00002–00050 gives 00001–00002. A negative span is not capped: 00010–00003 gives 00004 and −3,
// written "-00003".
TEST(Period, NumberStepsAndTheirCaps) {
    struct Case {
        const char *from, *to;
        bool forward;
        const char *wantFrom, *wantTo;
    } cases[] = {
        {"00101", "00200", true, "00201", "00300"},
        {"00101", "00200", false, "00001", "00100"},
        {"60000", "64999", true, "64999", "65000"},
        {"64000", "64997", true, "64998", "65000"},
        {"64000", "64998", true, "64999", "65000"},
        {"00002", "00050", false, "00001", "00002"},
        {"00003", "00050", false, "00001", "00002"},
        {"00100", "00100", true, "00101", "00101"},
        {"00001", "65000", true, "64999", "65000"},
        {"00001", "65000", false, "00001", "00002"},
        // A start above the end: negative results come out as "%.5d" writes them.
        {"00010", "00005", true, "00006", "00001"},
        {"00010", "00003", true, "00004", "-00003"},
        {"00020", "00030", false, "00009", "00019"},
    };
    for (const auto& c : cases) {
        std::string from = c.from, to = c.to;
        if (c.forward) {
            app::StepNumbersForward(from, to);
        } else {
            app::StepNumbersBack(from, to);
        }
        EXPECT_EQ(from, c.wantFrom) << c.from << " " << c.to << " " << c.forward;
        EXPECT_EQ(to, c.wantTo) << c.from << " " << c.to << " " << c.forward;
    }
}

// Unlike NormalizePostNumber, a step refuses a field with blanks. It throws EConvertError naming
// the blank field's text, and the case checks that both fields are left as they were, even when
// only the second field is blank.
TEST(Period, ANumberStepWithBlanksChangesNeitherField) {
    for (bool forward : {true, false}) {
        for (int blankField = 0; blankField < 2; ++blankField) {
            std::string from = blankField == 0 ? "12   " : "00001";
            std::string to = blankField == 1 ? "1 3  " : "00100";
            const std::string oldFrom = from, oldTo = to;
            try {
                if (forward) {
                    app::StepNumbersForward(from, to);
                } else {
                    app::StepNumbersBack(from, to);
                }
                ADD_FAILURE() << "no error";
            } catch (const engine::EConvertError& e) {
                EXPECT_EQ(e.Message(), engine::text::Substitute(engine::text::NotInteger(),
                                                                blankField == 0 ? from : to));
            }
            EXPECT_EQ(from, oldFrom);
            EXPECT_EQ(to, oldTo);
        }
    }
}

// As the cases show, trailing blanks go, leading blanks go, and a blank between digits counts as 0
// (" 1 2 " gives 00102, "1 1 1" gives 10101). An empty or all-blank text gives 00000. A value
// above 65000, or "-0001", gives the reset text, while 00000 is kept. A letter throws.
TEST(Period, NormalizePostNumber) {
    struct Case {
        const char *text, *reset, *want;
    } cases[] = {
        {"12   ", "00001", "00012"}, {"     ", "00001", "00000"}, {"1 3  ", "00001", "00103"},
        {"70000", "00001", "00001"}, {"70000", "65000", "65000"}, {"00000", "65000", "00000"},
        {"65000", "00001", "65000"}, {"65001", "00001", "00001"}, {" 1 2 ", "00001", "00102"},
        {"    7", "00001", "00007"}, {"12", "00001", "00012"},    {"1 3", "00001", "00103"},
        {"", "00001", "00000"},      {"1 1 1", "00001", "10101"}, {"99999", "65000", "65000"},
        {"-0001", "00001", "00001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::NormalizePostNumber(c.text, c.reset), c.want) << c.text;
    EXPECT_THROW(app::NormalizePostNumber("1a   ", "00001"), engine::EConvertError);
}

// A range whose start is not below its end, equal ones included, is reset to the full 00001–65000;
// an increasing range is kept.
TEST(Period, OkOnNumbersResetsARangeThatIsNotIncreasing) {
    struct Case {
        const char *from, *to, *wantFrom, *wantTo;
    } cases[] = {
        {"00101", "00200", "00101", "00200"}, {"00300", "00300", "00001", "65000"},
        {"00301", "00300", "00001", "65000"}, {"00001", "65000", "00001", "65000"},
        {"09999", "10000", "09999", "10000"},
    };
    for (const auto& c : cases) {
        std::string from = c.from, to = c.to;
        app::ApplyNumberRange(from, to);
        EXPECT_EQ(from, c.wantFrom) << c.from;
        EXPECT_EQ(to, c.wantTo) << c.from;
    }
}

// Both texts join their ends with the CP932 bytes 81 60, checked first to be U+FF5E. The spaced
// date form puts a blank on each side, while the spaced number form, with its "#" prefixes, puts
// one only after the dash.
TEST(Period, RangeTextsInBothSpacings) {
    EXPECT_EQ(sjis::Cp932("\uFF5E"), "\x81\x60");
    EXPECT_EQ(app::DateRangeText("1987/04/01", "1999/03/31", false),
              "1987/04/01\x81\x60"
              "1999/03/31");
    EXPECT_EQ(app::DateRangeText("1998/04/01", "1998/04/30", true),
              "1998/04/01 \x81\x60 1998/04/30");
    EXPECT_EQ(app::NumberRangeText("00001", "65000", false), "#00001\x81\x60#65000");
    EXPECT_EQ(app::NumberRangeText("00101", "00200", true), "#00101\x81\x60 #00200");
    EXPECT_EQ(app::NumberRangeText("00101", "00200", true), J("#00101～ #00200"));
}

// Years 0100 to 9999 are read, and a one-digit month and day are accepted. A year that is not four
// digits, a bad day such as 1998/04/31 or 1999/02/29, other separators and surrounding blanks are
// all refused.
TEST(Period, DaysReadAndWritten) {
    EXPECT_EQ(Day("1899/12/30"), 0);
    EXPECT_EQ(Day("1987/04/01"), engine::DayNumber(1987, 4, 1));
    EXPECT_EQ(Day("1998/4/1"), Day("1998/04/01"));
    EXPECT_EQ(app::FormatDay(Day("0100/01/01")), "0100/01/01");
    EXPECT_EQ(app::FormatDay(Day("9999/12/31")), "9999/12/31");
    EXPECT_EQ(app::FormatDay(Day("2000/02/29")), "2000/02/29");
    EXPECT_EQ(app::FormatDay(-1), "1899/12/29");

    // Each refusal must throw EVelkError whose message is NotADate with the rejected text
    // substituted.
    for (const char* bad : {"", "1998/04/31", "1999/02/29", "98/04/01", "01998/04/01",
                            "1998/004/01", "1998-04-01", "1998/04/01 ", " 1998/04/01", "1998/04/",
                            "1998/13/01", "0099/12/31", "0000/01/01", "abcd/ef/gh"}) {
        try {
            app::ParseDay(bad);
            ADD_FAILURE() << "read: " << bad;
        } catch (const EVelkError& e) {
            EXPECT_EQ(e.Message(), engine::text::Substitute(app::text::NotADate(), bad));
        }
    }
}

}  // namespace
