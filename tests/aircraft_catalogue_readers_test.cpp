// The catalogue readers over bytes: Global.Dat, FLIST.DAT, MES.LOG, ARLIST.DAT, and the room
// order.
#include <gtest/gtest.h>

#include "aircraft/catalogues.h"
#include "aircraft/cp932_text.h"
#include "aircraft_test_util.h"

using aircraft::RoomEntry;
using aircraft::RoomOrder;
using aircraft_test::J;

namespace {

// Table tests of the catalogue readers over raw CP932 bytes: ParseGlobalDat, FListForumName over
// TextLines, ApplyMesLog and ApplyArList, and CompareRoomFiles with SortRooms. ApplyMesLog and
// ApplyArList name a RoomEntry list in place. Most tests run a table of rows whose label is
// streamed into the failure, so one failing row does not hide the others. The room-naming tables
// give every row fresh entries and compare the RoomName of each entry in list order.
TEST(GlobalDat, Table) {
    struct Case {
        const char* what;
        std::string bytes, want;
    };
    // The rows lay out Global.Dat as two bytes, then a length byte n, then n path bytes. The path
    // is read up to n bytes or an earlier NUL, and a backslash is appended unless the path already
    // ends in one. A file too short for n bytes and with no NUL gives "". The literals are split
    // after \x08 and \x04 so the hex escape does not swallow the C that follows. 表's CP932 trail
    // byte is 0x5C, a backslash, so the ending test must go by characters.
    const Case cases[] = {
        {"path, backslash appended", aircraft_test::GlobalDat("C:\\AC97\\Log"), "C:\\AC97\\Log\\"},
        {"path ending in backslash", aircraft_test::GlobalDat("C:\\Log\\"), "C:\\Log\\"},
        {"ends in 表, backslash appended", aircraft_test::GlobalDat(J("C:\\表")), J("C:\\表\\")},
        {"length 0", aircraft_test::GlobalDat(""), ""},
        {"NUL ends the path early",
         std::string("\0\0\x08"
                     "C:\\A\0xyz",
                     11),
         "C:\\A\\"},
        {"bytes after n are not read",
         std::string("\0\0\x04"
                     "C:\\AB",
                     8),
         "C:\\A\\"},
        {"shorter than 3 bytes", std::string("\0\0", 2), ""},
        {"ends before n bytes",
         std::string("\0\0\x09"
                     "C:\\A",
                     7),
         ""},
        {"ends before n but NUL inside",
         std::string("\0\0\x09"
                     "C:\\A\0",
                     8),
         "C:\\A\\"},
        {"length 255", std::string("\0\0\xFF", 3) + std::string(255, 'x'),
         std::string(255, 'x') + "\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(aircraft::ParseGlobalDat(c.bytes), c.want) << c.what;
}

TEST(FListDat, Table) {
    // Only the first line that mentions a go command counts, so the second FXYZ line is never
    // read. A name is cut before the first lower-case nifty:, so nifty:FNIF at the head of its
    // line leaves an empty name.
    const std::string text =
        J("  FABC:first mention without a blank\r\n"
          "xFXYZ 趣味のフォーラム nifty:FXYZ\r\n"
          "FXYZ second line, never used\r\n"
          "テスト（GO FTEST） Nifty:x nifty:y\r\n"
          "FPAREN)半角\r\n"
          "nifty:FNIF at the head\r\n"
          "  FTRIM trailing  \t\r\n"
          "FLONGER1 digits after G\r\n");
    const std::vector<std::string_view> lines = aircraft::TextLines(text);
    struct Case {
        const char* go;
        std::string want;
    };
    const Case cases[] = {
        {"FXYZ", J("xFXYZ 趣味のフォーラム ")},       // substring, cut before nifty:, no trim after
        {"FTEST", J("テスト（GO FTEST） Nifty:x ")},  // nifty: before Nifty:
        {"FPAREN", J("FPAREN)半角")},
        {"FNIF", ""},
        {"FTRIM", "FTRIM trailing"},
        {"FLONGER", ""},  // G followed by a digit does not match
        {"FABC", ""},     // followed by ':' only
        {"fxyz", ""},     // case-sensitive
        {"FNONE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(aircraft::FListForumName(lines, c.go), c.want) << c.go;
}

// Builds entries whose file name is each given name. The other two fields get an empty string and
// the name again.
std::vector<RoomEntry> Rooms(std::initializer_list<const char*> names) {
    std::vector<RoomEntry> rooms;
    for (const char* n : names) rooms.push_back({n, "", n});
    return rooms;
}

std::vector<std::string> Names(const std::vector<RoomEntry>& rooms) {
    std::vector<std::string> out;
    for (const RoomEntry& r : rooms) out.push_back(r.RoomName);
    return out;
}

TEST(MesLog, Table) {
    using aircraft_test::RoomLine;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> want;  // names of MES_01, MES_03, mes_13, AR_00003, MES_0A
    };
    // The header that must begin a line before any room line counts. It ends in CRLF here, while
    // the rows also end lines with a bare LF or CR.
    const std::string h = aircraft_test::MesLogHeader() + "\r\n";
    // Room numbers are two characters, and a leading blank counts the same as a leading 0. They
    // match MES_ file names regardless of case: " 1" and "03" name MES_01 and MES_03, "13" names
    // only mes_13.log, and " A" names MES_0A.
    const Case cases[] = {
        {"before the header nothing counts", RoomLine(" 1", "a") + "\r\n", {"", "", "", "", ""}},
        {"no header", RoomLine("01", "a"), {"", "", "", "", ""}},
        {"blank-digit and zero-digit",
         h + RoomLine(" 1", "a") + "\n" + RoomLine("03", "b"),
         {"a", "b", "", "", ""}},
        {"13 never names 03", h + RoomLine("13", "c"), {"", "", "c", "", ""}},
        {"later line replaces",
         h + RoomLine(" 3", "b") + "\r" + RoomLine("03", "b2"),
         {"", "b2", "", "", ""}},
        {"full-width > skipped", h + J("＞") + RoomLine("01", "x").substr(2), {"", "", "", "", ""}},
        {"trailing blanks trimmed", h + RoomLine("01", "a  \t "), {"a", "", "", "", ""}},
        {"short line: no name", h + "01 short", {"", "", "", "", ""}},
        {"line of 1 byte names nothing", h + "0\r\n1", {"", "", "", "", ""}},
        {"line of 2 bytes: empty name", h + RoomLine("01", "a") + "\n01", {"", "", "", "", ""}},
        {"AR_ entries are not named", h + RoomLine("03", "b"), {"", "b", "", "", ""}},
        {"header must begin the line", " " + h + RoomLine("01", "a"), {"", "", "", "", ""}},
        {"NUL ends the text",
         h + RoomLine("01", "a") + std::string("\n\0", 2) + RoomLine("03", "b"),
         {"a", "", "", "", ""}},
        {"0A needs a 0 and A", h + RoomLine(" A", "z"), {"", "", "", "", "z"}},
    };
    // Fresh entries for each row, so a name set by one row cannot leak into the next.
    for (const Case& c : cases) {
        std::vector<RoomEntry> rooms =
            Rooms({"MES_01.LOG", "MES_03.LOG", "mes_13.log", "AR_00003.LOG", "MES_0A.LOG"});
        aircraft::ApplyMesLog(c.text, rooms);
        EXPECT_EQ(Names(rooms), c.want) << c.what;
    }
}

TEST(MesLog, OneLineNamesTheFirstMatchingEntryOnly) {
    std::vector<RoomEntry> rooms = Rooms({"AR_00001.LOG", "mes_01.log", "MES_01.LOG"});
    aircraft::ApplyMesLog(aircraft_test::MesLogHeader() + "\n" + aircraft_test::RoomLine("01", "a"),
                          rooms);
    EXPECT_EQ(Names(rooms), (std::vector<std::string>{"", "a", ""}));
}

TEST(ArList, Table) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> want;  // MES_01.LOG, AR_00001.LOG, ar_00002.log
    };
    // A line names the entry whose file follows its first ,N, (case ignored). The name is the text
    // after the next comma-quote, without a final quote. For example, a,"q",N,AR_00001.LOG,"x,"y"
    // passes over the ," before ,N, and yields x,"y.
    const Case cases[] = {
        {"name by file", "98,N,AR_00001.LOG,\"old\"", {"", "old", ""}},
        {"case ignored", "x,N,ar_00001.log,\"old\"\nx,N,AR_00002.LOG,\"two\"", {"", "old", "two"}},
        {"later line replaces", ",N,AR_00001.LOG,\"a\"\r\n,N,AR_00001.LOG,\"b\"", {"", "b", ""}},
        {"MES_ named too", ",N,MES_01.LOG,\"m\"", {"m", "", ""}},
        {"no ,N,", ",X,AR_00001.LOG,\"a\"", {"", "", ""}},
        {"no comma-quote", ",N,AR_00001.LOG,a", {"", "", ""}},
        {"no closing quote: all kept", ",N,AR_00001.LOG,\"abc", {"", "abc", ""}},
        {"comma-quote at the end: empty name", ",N,AR_00001.LOG,\"", {"", "", ""}},
        {"first ,N, and first comma-quote", "a,\"q\",N,AR_00001.LOG,\"x,\"y\"", {"", "x,\"y", ""}},
        {"text before ,N, unused", "AR_00002.LOG,\"no\",N,AR_00001.LOG,\"yes\"", {"", "yes", ""}},
    };
    for (const Case& c : cases) {
        std::vector<RoomEntry> rooms = Rooms({"MES_01.LOG", "AR_00001.LOG", "ar_00002.log"});
        rooms[0].RoomName = "";
        aircraft::ApplyArList(c.text, rooms);
        EXPECT_EQ(Names(rooms), c.want) << c.what;
    }
    // Names that differ only in case are all named by a line.
    std::vector<RoomEntry> twins = Rooms({"ar_00001.log", "AR_00002.LOG", "AR_00001.LOG"});
    aircraft::ApplyArList(",N,Ar_00001.Log,\"both\"", twins);
    EXPECT_EQ(Names(twins), (std::vector<std::string>{"both", "", "both"}));

    // A name from ARLIST.DAT replaces a name already on the entry, such as one set from MES.LOG.
    std::vector<RoomEntry> rooms = Rooms({"MES_01.LOG"});
    rooms[0].RoomName = "from MES.LOG";
    aircraft::ApplyArList(",N,MES_01.LOG,\"from ARLIST\"", rooms);
    EXPECT_EQ(rooms[0].RoomName, "from ARLIST");
}

// Takes the rooms by value and sorts the copy, so one list can be checked in both orders.
std::vector<std::string> Files(std::vector<RoomEntry> rooms, RoomOrder order) {
    aircraft::SortRooms(rooms, order);
    std::vector<std::string> out;
    for (const RoomEntry& r : rooms) out.push_back(r.FileName);
    return out;
}

TEST(CompareRoomFiles, Orders) {
    const std::vector<RoomEntry> rooms =
        Rooms({"AR_00002.LOG", "MES_02.LOG", "AR_00001.LOG", "MES_01.LOG"});
    // Ascending puts every MES_ file before every AR_ file. Descending reverses the order inside
    // each group but still puts MES_ first.
    EXPECT_EQ(
        Files(rooms, RoomOrder::Ascending),
        (std::vector<std::string>{"MES_01.LOG", "MES_02.LOG", "AR_00001.LOG", "AR_00002.LOG"}));
    EXPECT_EQ(
        Files(rooms, RoomOrder::Descending),
        (std::vector<std::string>{"MES_02.LOG", "MES_01.LOG", "AR_00002.LOG", "AR_00001.LOG"}));

    // Twins equal when upper-cased go by raw bytes; descending reverses that too.
    const std::vector<RoomEntry> twins = Rooms({"mes_01.log", "MES_01.LOG", "Mes_01.Log"});
    EXPECT_EQ(Files(twins, RoomOrder::Ascending),
              (std::vector<std::string>{"MES_01.LOG", "Mes_01.Log", "mes_01.log"}));
    EXPECT_EQ(Files(twins, RoomOrder::Descending),
              (std::vector<std::string>{"mes_01.log", "Mes_01.Log", "MES_01.LOG"}));

    // Upper-casing by characters: ヂ (83 61) is not changed into 83 41 (ア).
    const RoomEntry a{J("MES_ヂ1.LOG"), "", ""}, b{J("MES_ア2.LOG"), "", ""};
    // Kept as a character, ヂ's trail byte 61 stays above ア's 41, so a sorts after b. Upper-casing
    // byte by byte would make the two equal there and put a first, because 1 < 2.
    EXPECT_GT(aircraft::CompareRoomFiles(a, b, RoomOrder::Ascending), 0);

    // Re-sorting a list gives what building it anew gives.
    std::vector<RoomEntry> resorted = rooms;
    aircraft::SortRooms(resorted, RoomOrder::Descending);
    // Sorting descending and then ascending must end where a single ascending sort of the original
    // list does.
    EXPECT_EQ(Files(resorted, RoomOrder::Ascending), Files(rooms, RoomOrder::Ascending));
}

}  // namespace
