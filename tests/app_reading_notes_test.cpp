// What the window says of how each log was read.
#include <gtest/gtest.h>

#include "app/reading_notes.h"
#include "sjis/convert.h"

namespace {

using engine::TLogEncoding;
using engine::TLogReading;

// A default TLogReading is named as Shift-JIS. The third field set adds "(BOM付き)" to the UTF-8
// name, while the second field set in the EUC-JP case leaves the tip unchanged.
TEST(ReadingNotes, TipNamesTheEncoding) {
    const std::pair<TLogReading, const char*> cases[] = {
        {{}, "Shift-JIS として読み込みました"},
        {{TLogEncoding::Utf8}, "UTF-8 として読み込みました"},
        {{TLogEncoding::Utf8, false, true}, "UTF-8 (BOM付き) として読み込みました"},
        {{TLogEncoding::EucJp, true}, "EUC-JP として読み込みました"},
    };
    for (const auto& [reading, tip] : cases)
        EXPECT_EQ(sjis::Cp932ToUtf8(app::ReadingTip(reading)), tip);
}

// With no counts the note is empty. Otherwise each nonzero count appears with its first line, the
// unmapped characters first, joined by "、", and the note ends saying they were shown as 〓; a count
// set back to zero drops its part.
TEST(ReadingNotes, NoteSaysWhatBecameGeta) {
    TLogReading r{TLogEncoding::Utf8};
    EXPECT_EQ(app::ReadingNote(r), "") << "nothing to say";
    r.NoFormChars = 3;
    r.FirstNoFormLine = 12;
    EXPECT_EQ(sjis::Cp932ToUtf8(app::ReadingNote(r)),
              "Shift-JISにない文字 3 個 (最初は 12 行目) を〓で表示");
    r.InvalidSequences = 1;
    r.FirstInvalidLine = 40;
    EXPECT_EQ(
        sjis::Cp932ToUtf8(app::ReadingNote(r)),
        "Shift-JISにない文字 3 個 (最初は 12 行目)、不正なﾊﾞｲﾄ列 1 個 (最初は 40 行目) を〓で表示");
    r.NoFormChars = 0;
    EXPECT_EQ(sjis::Cp932ToUtf8(app::ReadingNote(r)),
              "不正なﾊﾞｲﾄ列 1 個 (最初は 40 行目) を〓で表示");
}

}  // namespace
