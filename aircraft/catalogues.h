// The log folder layout and the catalogue files of the terminal program's installation: the
// common log folder from Global.Dat, the forum list (forum folders named by FLIST.DAT, then the
// PATIO rooms), and a forum's room list named by MES.LOG and ARLIST.DAT, in either order.
//
// The readers of the file contents are pure functions over bytes; SetForum and SetRoom add the
// disk. Every catalogue is only read. A catalogue that exists but cannot be opened stops the
// operation with EFileOpenError; the list passed in keeps what was gathered before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace aircraft {

struct ForumEntry {
    std::string GoCommand;  // CP932: the folder name upper-cased, or "PATIO"
    std::string ForumName;  // CP932: from FLIST.DAT, or a PATIO room's folder name
    std::string Folder;     // raw, relative to the log folder: "fxyz" or "patio/Room"
};

struct RoomEntry {
    std::string FileName;  // CP932 text of the name as listed
    std::string RoomName;  // CP932
    std::string RawName;   // as listed, for the path
};

enum class RoomOrder { Ascending, Descending };

// The log folder path of a Global.Dat: byte 2 is its length n, the path follows from offset 3,
// ended early by a NUL; a `\` is appended unless it ends in one. Empty when the file names no
// folder, is shorter than 3 bytes, or ends before its n bytes without a NUL.
std::string ParseGlobalDat(std::string_view bytes);

// Whether a FLIST.DAT line names the forum goCommand, and the name it gives.
bool FListLineName(std::string_view line, std::string_view goCommand, std::string& name);
// The name FLIST.DAT gives the forum goCommand, from its lines; empty when no line names it.
std::string FListForumName(const std::vector<std::string_view>& lines, std::string_view goCommand);

// Names the MES_ entries from MES.LOG's lines, fed in order. The entries are indexed by their two
// number bytes, so that a line costs the same however many logs the forum holds. The list must
// not change size while the namer lives.
class MesLogNamer {
public:
    explicit MesLogNamer(std::vector<RoomEntry>& rooms);
    void Line(std::string_view line);

private:
    std::vector<RoomEntry>& rooms_;
    std::unordered_map<uint16_t, size_t> first_;  // number bytes -> first MES_ entry in list order
    bool afterHeader_ = false;
};

// Names the entries from ARLIST.DAT's lines, fed in order; the entries are indexed by their
// upper-cased names.
class ArListNamer {
public:
    explicit ArListNamer(std::vector<RoomEntry>& rooms);
    void Line(std::string_view line);

private:
    std::vector<RoomEntry>& rooms_;
    std::unordered_map<std::string, std::vector<size_t>> byName_;
};

// Names the MES_ entries from a MES.LOG text (in place).
void ApplyMesLog(std::string_view text, std::vector<RoomEntry>& rooms);

// Names the entries from an ARLIST.DAT text (in place).
void ApplyArList(std::string_view text, std::vector<RoomEntry>& rooms);

// Negative, zero or positive. MES_ logs precede AR_ logs in both orders; the rest compares the
// upper-cased names, then the raw bytes, and is reversed whole for Descending.
int CompareRoomFiles(const RoomEntry& a, const RoomEntry& b, RoomOrder order);
void SortRooms(std::vector<RoomEntry>& rooms, RoomOrder order);

// What Global.Dat in mainFolder (local, ending in `/`) says. Throws EFileOpenError when it
// exists but cannot be read, or the main folder cannot be listed.
struct GlobalDatResult {
    bool Present = false;   // a regular file named Global.Dat is there
    std::string LogFolder;  // CP932 Windows path ending in `\`, or empty
};
GlobalDatResult ReadGlobalDat(const std::string& mainFolder);

// The forum list of the log folder (local, ending in `/`), named and sorted by the FLIST.DAT of
// mainFolder (empty: not read). `forums` is emptied first. Raises EFileOpenError, the list
// built as far as it goes, when FLIST.DAT cannot be read, or the log folder or its PATIO cannot
// be listed.
void SetForum(const std::string& mainFolder, const std::string& logFolder,
              std::vector<ForumEntry>& forums);

// The room list of a forum, in the order given. `rooms` is emptied first.
void SetRoom(const std::string& logFolder, const ForumEntry& forum, RoomOrder order,
             std::vector<RoomEntry>& rooms);

// The forum's folder below the log folder, ending in `/`.
std::string ForumFolderPath(const std::string& logFolder, const ForumEntry& forum);

}  // namespace aircraft
