// The saved report's bytes, shared by velk-tally -o and the window's save.
#include <gtest/gtest.h>

#include "engine/saved_report.h"

namespace {

using engine::SavedReport;

TEST(SavedReport, TrimsTrailingBlanksButStopsAtTab) {
    EXPECT_EQ(SavedReport({"abc  ", "x\t  ", "", std::string("y\0 \x1f", 4), " mid dle "}),
              std::string("abc\r\nx\t\r\n\r\ny\r\n mid dle\r\n\r\n"));
    EXPECT_EQ(SavedReport({}), "\r\n") << "only the closing empty line";
    // Bytes above 0x20 end the trimming, the second byte of a double-byte character included.
    EXPECT_EQ(SavedReport({"\x95\x5c \x81\x40"}), "\x95\x5c \x81\x40\r\n\r\n");
}

}  // namespace
