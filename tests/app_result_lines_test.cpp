// The result view's lines: trimming, the closing empty line, CR splitting and the saved bytes.
#include <gtest/gtest.h>

#include "app/result_lines.h"
#include "engine/saved_report.h"

namespace {

using Strings = std::vector<std::string>;

// After any append the view ends in exactly one closing empty line, so an appended "" becomes a
// real empty row before it. Saved bytes end every line, the closing one too, with CRLF; Clear
// leaves zero lines.
TEST(ResultLines, AppendKeepsOneClosingEmptyLine) {
    app::TResultLines view;
    EXPECT_EQ(view.LineCount(), 0u);
    EXPECT_EQ(view.SavedBytes(), "");
    view.Append("A");
    view.Append("B");
    EXPECT_EQ(view.Lines(), (Strings{"A", "B", ""}));
    EXPECT_EQ(view.SavedBytes(), "A\r\nB\r\n\r\n");
    view.Append("");
    EXPECT_EQ(view.Lines(), (Strings{"A", "B", "", ""}));
    view.Clear();
    EXPECT_EQ(view.LineCount(), 0u);
    view.Append("");
    EXPECT_EQ(view.Lines(), (Strings{"", ""}));
}

// Trailing bytes up to 0x20 are trimmed except tab, so "abc\t  " keeps its tab. The CP932
// full-width blank 81 40 is kept.
TEST(ResultLines, TrailingBlanksAndControlsGoButTabsStay) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"abc   ", "abc"},
        {"abc\t", "abc\t"},
        {"abc\t  ", "abc\t"},
        {std::string("a\0\x1f \x0b", 5), "a"},
        {" mid dle ", " mid dle"},
        {"\x81\x40", "\x81\x40"},  // a full-width blank is no byte up to 0x20
        {"x\n", "x"},              // no CR: not split, the LF is a trailing control
        {"   ", ""},
    };
    for (const Case& c : cases) {
        app::TResultLines view;
        view.Append(c.in);
        EXPECT_EQ(view.Lines(), (Strings{c.want, ""})) << c.in;
    }
}

// Only a CR triggers splitting. CRLF counts as one break and a lone CR as another, so "a\r\r\nb"
// gives a, "", b; each piece is trimmed.
TEST(ResultLines, TextWithACrIsSplitIntoLines) {
    struct Case {
        std::string in;
        Strings want;
    } cases[] = {
        {"a\r\nb", {"a", "b", ""}},          {"a\rb\nc  \r\n", {"a", "b", "c", ""}},
        {"a\r\r\nb", {"a", "", "b", ""}},    {"\r", {"", ""}},
        {"a \r\n\tb\t", {"a", "\tb\t", ""}},
    };
    for (const Case& c : cases) {
        app::TResultLines view;
        view.Append(c.in);
        EXPECT_EQ(view.Lines(), c.want) << c.in;
    }
}

// Assign trims each row but adds no closing empty line; the next Append adds its row and then one.
TEST(ResultLines, AssignedRowsStandAsTheyAre) {
    app::TResultLines view;
    view.Assign({"edited  ", "", "last\t "});
    EXPECT_EQ(view.Lines(), (Strings{"edited", "", "last\t"}));
    EXPECT_EQ(view.SavedBytes(), "edited\r\n\r\nlast\t\r\n");
    view.Append("more");
    EXPECT_EQ(view.Lines(), (Strings{"edited", "", "last\t", "more", ""}));
}

// Appending the report's rows must save the same bytes as engine::SavedReport writes for them.
TEST(ResultLines, SavedBytesMatchTheToolsReport) {
    const Strings report = {"title  ", "", "row\t1", "end   "};
    app::TResultLines view;
    for (const std::string& line : report) view.Append(line);
    EXPECT_EQ(view.SavedBytes(), engine::SavedReport(report));
}

}  // namespace
