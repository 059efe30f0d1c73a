// The catalogues on the disk: fixture installations in a temporary folder with forum folders in
// mixed case, reserved and dotted folders, PATIO rooms, links, a FIFO, and catalogues that exist
// but cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "aircraft/catalogues.h"
#include "aircraft/errors.h"
#include "aircraft_test_util.h"

using aircraft::ForumEntry;
using aircraft::RoomEntry;
using aircraft::RoomOrder;
using aircraft_test::J;
using aircraft_test::TempFolder;

namespace {

// One row of a catalogue flattened to three strings, so that a whole list, its order included, is
// compared with one EXPECT_EQ.
struct Row {
    std::string a, b, c;
    bool operator==(const Row&) const = default;
};
// Prints a row as its three fields joined by bars. This is what gtest shows for each row when an
// expected list does not match.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.a << "|" << r.b << "|" << r.c;
}

// Keeps the list's order and takes, for each entry, the go command, the shown name and the folder
// under the log folder, in that order.
std::vector<Row> ForumRows(const std::vector<ForumEntry>& forums) {
    std::vector<Row> rows;
    for (const ForumEntry& f : forums) rows.push_back({f.GoCommand, f.ForumName, f.Folder});
    return rows;
}

// For each room takes the file name, the shown name and the raw name; in the lists expected below
// the raw name equals the file name.
std::vector<Row> RoomRows(const std::vector<RoomEntry>& rooms) {
    std::vector<Row> rows;
    for (const RoomEntry& r : rooms) rows.push_back({r.FileName, r.RoomName, r.RawName});
    return rows;
}

// A log folder with one of each kind of folder the forum scan meets.
void MakeForums(const TempFolder& t) {
    // Of all these, the scans below expect forums only from FXYZ, fxyz, zed and the FLINK link,
    // plus PATIO rooms from patio/Alpha and patio/星空. Every other folder or file here is one the
    // scan must pass over.
    t.File("log/FXYZ/MES_01.LOG");
    t.File("log/fxyz/mes_02.log");
    t.File("log/zed/MES_01.LOG");
    t.File("log/FABC/AR_00001.LOG");   // AR_ logs only: not a forum
    t.File("log/Mail/MES_01.LOG");     // reserved
    t.File("log/Profile/MES_01.LOG");  // reserved
    t.File("log/F.OLD/MES_01.LOG");    // a dot
    t.File("log/.hidden/MES_01.LOG");
    t.Folder("log/FDIR/MES_01.LOG");      // a folder is no log
    // The target is relative to the link's folder, so log/FLINK points at log/FXYZ and yields a
    // second forum on the same logs.
    t.Link("FXYZ", "log/FLINK");          // links are followed
    t.File("log/patio/星空/MES_01.LOG");  // UTF-8 name on the disk
    t.File("log/patio/Alpha/Mes_09.Log");
    t.File("log/patio/a.b/MES_01.LOG");
    t.Folder("log/patio/Empty");
    t.File("log/README.TXT");
}

// With no FLIST.DAT in the main folder, names stay empty and plain forums come in scan order.
// PATIO's rooms follow them all, even though PATIO would sort before ZED.
TEST(SetForum, ScanOrderWithoutFListDat) {
    TempFolder t;
    MakeForums(t);
    // The OLD entry must be gone afterwards: SetForum replaces the list rather than appending to
    // it.
    std::vector<ForumEntry> forums = {{"OLD", "", "old"}};
    aircraft::SetForum(t.Folder("main"), t.Path() + "log/", forums);
    EXPECT_EQ(ForumRows(forums), (std::vector<Row>{
                                     {"FLINK", "", "FLINK"},
                                     {"FXYZ", "", "FXYZ"},
                                     {"FXYZ", "", "fxyz"},
                                     {"ZED", "", "zed"},
                                     {"PATIO", "Alpha", "patio/Alpha"},
                                     {"PATIO", J("星空"), "patio/星空"},
                                 }));
}

// The scan order is that of the names' bytes on the disk, ASCII letters upper-cased: not that of
// their CP932 forms (Ａ 82 60 < ア 83 41 < 亜 88 9F, while on the disk 亜 is the CP932 name 88 9F
// and ア, Ａ are UTF-8 E3.., EF..).
TEST(SetForum, ScanOrderByTheBytesOnTheDisk) {
    // FA and Fa upper-case alike, so both get the go command FA. The test expects FA before Fa,
    // and fb after both.
    TempFolder t;
    t.File("log/fb/MES_01.LOG");
    t.File("log/FA/MES_01.LOG");
    t.File("log/Fa/MES_01.LOG");
    t.File("log/PATIO/Ａ/MES_01.LOG");
    t.File("log/PATIO/ア/MES_01.LOG");
    t.File("log/PATIO/" + J("亜") + "/MES_01.LOG");
    std::vector<ForumEntry> forums;
    // An empty main folder means no FLIST.DAT is read, so this is the unsorted scan order.
    aircraft::SetForum("", t.Path() + "log/", forums);
    // Each PATIO room's shown name is expected in its J form, whatever bytes its folder has on the
    // disk, while Folder keeps those disk bytes unchanged.
    EXPECT_EQ(ForumRows(forums), (std::vector<Row>{
                                     {"FA", "", "FA"},
                                     {"FA", "", "Fa"},
                                     {"FB", "", "fb"},
                                     {"PATIO", J("亜"), "PATIO/" + J("亜")},
                                     {"PATIO", J("ア"), "PATIO/ア"},
                                     {"PATIO", J("Ａ"), "PATIO/Ａ"},
                                 }));
}

// Once FLIST.DAT is present, the whole list is sorted by go command, PATIO rooms included, so
// PATIO now sits between FXYZ and ZED.
TEST(SetForum, NamedAndSortedWithFListDat) {
    TempFolder t;
    MakeForums(t);
    // Lines starting with FLINK and FXYZ) name those forums with the whole line. The ZED line is
    // matched by its nifty:ZED tag and keeps only the text before the tag, blank included. The
    // PATIO line names nothing, and rooms keep their folder names.
    t.File("main/FLIST.DAT",
           J("FLINK リンク\r\nゼット（ZED） nifty:ZED\r\nFXYZ) xyz\r\nPATIO 名前はつかない\r\n"));
    std::vector<ForumEntry> forums;
    aircraft::SetForum(t.Path() + "main/", t.Path() + "log/", forums);
    EXPECT_EQ(ForumRows(forums), (std::vector<Row>{
                                     {"FLINK", J("FLINK リンク"), "FLINK"},
                                     {"FXYZ", "FXYZ) xyz", "FXYZ"},
                                     {"FXYZ", "FXYZ) xyz", "fxyz"},
                                     {"PATIO", "Alpha", "patio/Alpha"},
                                     {"PATIO", J("星空"), "patio/星空"},
                                     {"ZED", J("ゼット（ZED） "), "zed"},
                                 }));
}

// PATIO and patio both exist, and only the exact spelling's rooms are listed. A lower-case
// flist.dat is still found, and its LF line end works as CRLF does.
TEST(SetForum, FixedNamesPreferTheExactSpelling) {
    TempFolder t;
    t.File("log/PATIO/Upper/MES_01.LOG");
    t.File("log/patio/Lower/MES_01.LOG");
    t.File("main/flist.dat", "FXYZ lower\n");
    t.File("log/FXYZ/MES_01.LOG");
    std::vector<ForumEntry> forums;
    aircraft::SetForum(t.Path() + "main/", t.Path() + "log/", forums);
    EXPECT_EQ(ForumRows(forums), (std::vector<Row>{{"FXYZ", "FXYZ lower", "FXYZ"},
                                                   {"PATIO", "Upper", "PATIO/Upper"}}));
}

// A missing file and a folder of that name both read as absent rather than throwing.
TEST(GlobalDat, OnTheDisk) {
    TempFolder t;
    const std::string main = t.Folder("main");
    EXPECT_FALSE(aircraft::ReadGlobalDat(main).Present);
    t.Folder("main/Global.Dat");
    EXPECT_FALSE(aircraft::ReadGlobalDat(main).Present) << "a folder is no Global.Dat";

    TempFolder u;
    // The log folder read back gets a trailing backslash. Once Global.Dat is added beside
    // GLOBAL.DAT, the exact spelling wins.
    u.File("GLOBAL.DAT", aircraft_test::GlobalDat("C:\\UPPER"));
    EXPECT_EQ(aircraft::ReadGlobalDat(u.Path()).LogFolder, "C:\\UPPER\\");
    u.File("Global.Dat", aircraft_test::GlobalDat("C:\\EXACT"));
    EXPECT_EQ(aircraft::ReadGlobalDat(u.Path()).LogFolder, "C:\\EXACT\\");
}

// A forum folder with logs of both kinds in mixed case, names that are no logs, a FIFO named
// MES.LOG beside a readable mes.log, and a lower-case arlist.dat.
std::string MakeRooms(const TempFolder& t) {
    // f is the forum folder's path with a trailing slash, so file names are appended to it
    // directly.
    const std::string f = t.Folder("log/FXYZ");
    t.File("log/FXYZ/MES_02.LOG");
    t.File("log/FXYZ/mes_01.log");
    // MES_1.LOG and AR_001.LOG here, and the MES_03.LOG folder below, are not expected among the
    // rooms.
    t.File("log/FXYZ/MES_1.LOG");
    t.File("log/FXYZ/AR_00002.LOG");
    t.File("log/FXYZ/ar_00001.log");
    t.File("log/FXYZ/AR_001.LOG");
    t.Folder("log/FXYZ/MES_03.LOG");
    ::symlink("MES_02.LOG", (f + "MES_05.LOG").c_str());
    ::mkfifo((f + "MES.LOG").c_str(), 0644);
    // mes.log is the readable twin of the FIFO MES.LOG, and the room names expected below come
    // from it: the " 1" line names mes_01.log.
    t.File("log/FXYZ/mes.log", aircraft_test::MesLogHeader() + "\r\n" +
                                   aircraft_test::RoomLine(" 1", J("一番")) + "\r\n" +
                                   aircraft_test::RoomLine("02", J("二番")) + "\r\n" +
                                   aircraft_test::RoomLine("05", J("五番")) + "\r\n");
    // arlist.dat also names MES_05.LOG, and the expected list gives that room this name rather
    // than the name on mes.log's 05 line. AR_00002.LOG has no line and stays unnamed.
    t.File("log/FXYZ/arlist.dat", J("x,N,AR_00001.LOG,\"過去1\"\r\nx,N,MES_05.LOG,\"リンク\"\r\n"));
    return f;
}

// Ascending lists MES_ rooms by number, then AR_ rooms. Descending reverses each group but keeps
// MES_ before AR_. The symlink MES_05.LOG counts as a room.
TEST(SetRoom, BothOrders) {
    TempFolder t;
    MakeRooms(t);
    const ForumEntry forum{"FXYZ", "", "FXYZ"};
    // The OLD entry shows that the list is replaced on each call.
    std::vector<RoomEntry> rooms = {{"OLD", "", "OLD"}};
    aircraft::SetRoom(t.Path() + "log/", forum, RoomOrder::Ascending, rooms);
    const std::vector<Row> up = {
        {"mes_01.log", J("一番"), "mes_01.log"},   {"MES_02.LOG", J("二番"), "MES_02.LOG"},
        {"MES_05.LOG", J("リンク"), "MES_05.LOG"}, {"ar_00001.log", J("過去1"), "ar_00001.log"},
        {"AR_00002.LOG", "", "AR_00002.LOG"},
    };
    EXPECT_EQ(RoomRows(rooms), up);
    aircraft::SetRoom(t.Path() + "log/", forum, RoomOrder::Descending, rooms);
    EXPECT_EQ(RoomRows(rooms), (std::vector<Row>{up[2], up[1], up[0], up[4], up[3]}));
    // ForumFolderPath joins the log folder and the forum's Folder and ends the result with a
    // slash.
    EXPECT_EQ(aircraft::ForumFolderPath(t.Path() + "log/", {"PATIO", "R", "patio/R"}),
              t.Path() + "log/patio/R/");
}

// A log folder or PATIO that cannot be listed is said, once the list stands as far as it goes
// (FLIST.DAT read): an empty list, or one without PATIO's rooms, would not say why.
TEST(SetForum, FoldersThatCannotBeListedAreSaid) {
    TempFolder t;
    ::chmod(t.Path().c_str(), 0755);
    MakeForums(t);
    const std::string main = t.Folder("main");
    t.File("main/FLIST.DAT", J("ゼット（ZED） nifty:ZED\r\n"));
    const std::string log = t.Path() + "log/";
    // Each case makes one folder unreadable and lists the go commands still expected when the
    // exception is thrown: none when the log folder itself is shut, the plain forums when only
    // patio/ is.
    struct TCase {
        std::string unlisted;  // the folder made unreadable
        std::vector<std::string> forums;
    };
    const std::vector<TCase> cases = {
        {log, {}},
        {log + "patio/", {"FLINK", "FXYZ", "FXYZ", "ZED"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.unlisted);
        ::chmod(c.unlisted.c_str(), 0);
        // Runs with and without a main folder, so the failure is checked both with FLIST.DAT's
        // names and without them.
        for (const std::string& flistFolder : {main, std::string()}) {
            EXPECT_TRUE(aircraft_test::AsUnprivileged([&] {
                std::vector<ForumEntry> forums = {{"OLD", "", "old"}};
                try {
                    aircraft::SetForum(flistFolder, log, forums);
                    // Returning false makes EXPECT_TRUE fail: the unreadable folder must raise
                    // EFileOpenError.
                    return false;
                } catch (const aircraft::EFileOpenError& e) {
                    std::vector<std::string> commands;
                    for (const ForumEntry& f : forums) commands.push_back(f.GoCommand);
                    // With FLIST.DAT read, the last entry (ZED after sorting) must carry its name,
                    // showing the throw came after the names were set. With no main folder, or an
                    // empty list, there is nothing to check.
                    const bool named = flistFolder.empty() || forums.empty() ||
                                       forums.back().ForumName == J("ゼット（ZED） ");
                    // DisplayPath and the message both carry the folder path as given, trailing
                    // slash included.
                    return e.DisplayPath == c.unlisted &&
                           e.Message() == J("ﾌｫﾙﾀﾞ ") + c.unlisted + J(" は開けません") &&
                           commands == c.forums && named;
                }
            }));
        }
        ::chmod(c.unlisted.c_str(), 0755);
    }
}

TEST(Catalogues, FilesThatCannotBeOpenedKeepWhatWasGathered) {
    TempFolder t;
    ::chmod(t.Path().c_str(), 0755);
    MakeForums(t);
    const std::string main = t.Folder("main");
    // FLIST.DAT exists but cannot be read. Its presence alone is enough for the list to be sorted,
    // unlike the absent FLIST.DAT in ScanOrderWithoutFListDat.
    const std::string flist = t.File("main/FLIST.DAT", "FLINK x\n");
    ::chmod(flist.c_str(), 0);
    const std::string log = t.Path() + "log/";
    EXPECT_TRUE(aircraft_test::AsUnprivileged([&] {
        std::vector<ForumEntry> forums;
        try {
            aircraft::SetForum(main, log, forums);
            return false;
        } catch (const aircraft::EFileOpenError& e) {
            // Still sorted, not named.
            return e.DisplayPath == flist &&
                   e.Message() == J("ﾌｧｲﾙ ") + flist + J(" は開けません") && forums.size() == 6 &&
                   forums[3].GoCommand == "PATIO" && forums[5].GoCommand == "ZED" &&
                   forums[0].ForumName.empty();
        }
    }));

    TempFolder r;
    ::chmod(r.Path().c_str(), 0755);
    // folder ends with a slash, so the paths of arlist.dat and mes.log are built by appending.
    const std::string folder = MakeRooms(r);
    const std::string arlist = folder + "arlist.dat";
    ::chmod(arlist.c_str(), 0);
    const ForumEntry forum{"FXYZ", "", "FXYZ"};
    EXPECT_TRUE(aircraft_test::AsUnprivileged([&] {
        std::vector<RoomEntry> rooms;
        try {
            // Descending is asked for, yet the rooms caught in the exception are expected in
            // ascending order, with only mes.log's names applied.
            aircraft::SetRoom(r.Path() + "log/", forum, RoomOrder::Descending, rooms);
            return false;
        } catch (const aircraft::EFileOpenError& e) {
            // Listing order, not sorted; the names of MES.LOG kept.
            return e.DisplayPath == arlist && rooms.size() == 5 &&
                   rooms[0].FileName == "mes_01.log" && rooms[0].RoomName == J("一番") &&
                   rooms[3].FileName == "ar_00001.log" && rooms[3].RoomName.empty();
        }
    }));
    ::chmod(arlist.c_str(), 0644);
    ::chmod((folder + "mes.log").c_str(), 0);
    EXPECT_TRUE(aircraft_test::AsUnprivileged([&] {
        std::vector<RoomEntry> rooms;
        try {
            // With arlist.dat readable again and mes.log shut, the failure names mes.log and
            // mes_01.log is left without a name.
            aircraft::SetRoom(r.Path() + "log/", forum, RoomOrder::Descending, rooms);
            return false;
        } catch (const aircraft::EFileOpenError& e) {
            return e.DisplayPath == folder + "mes.log" && rooms.size() == 5 &&
                   rooms[0].FileName == "mes_01.log" && rooms[0].RoomName.empty();
        }
    }));

    // A main folder that cannot be listed is said so, not said to lack Global.Dat.
    ::chmod(main.c_str(), 0);
    EXPECT_TRUE(aircraft_test::AsUnprivileged([&] {
        try {
            aircraft::ReadGlobalDat(main);
            return false;
        } catch (const aircraft::EFileOpenError& e) {
            return e.DisplayPath == main && e.Message() == J("ﾌｫﾙﾀﾞ ") + main + J(" は開けません");
        }
    }));
    ::chmod(main.c_str(), 0755);
    // Global.Dat now exists but is unreadable, so the failure carries the file's path, not the
    // folder's.
    const std::string dat = t.File("main/Global.Dat", aircraft_test::GlobalDat("C:\\L"));
    ::chmod(dat.c_str(), 0);
    EXPECT_TRUE(aircraft_test::AsUnprivileged([&] {
        try {
            aircraft::ReadGlobalDat(main);
            return false;
        } catch (const aircraft::EFileOpenError& e) {
            return e.DisplayPath == dat;
        }
    }));
}

}  // namespace
