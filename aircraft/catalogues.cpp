// The log folder layout and the catalogue files.
#include "aircraft/catalogues.h"

#include <algorithm>
#include <array>

#include "aircraft/cp932_text.h"
#include "aircraft/disk.h"
#include "aircraft/errors.h"
#include "aircraft/texts.h"

namespace aircraft {
namespace {

// Folders of the log folder that are never forums (compared upper-cased).
constexpr std::array<std::string_view, 9> kReservedFolders = {
    "BBS", "DAILY", "FLASH", "FORUM", "HP", "NEW", "PATIO", "MAIL", "PROFILE"};

// `?` matches one character of one or two bytes and letters compare in either case, so
// "mes_01.log" matches too; a folder that holds such a file counts as a forum.
constexpr std::string_view kMesPattern = "Mes_??.LOG";

// Sub-folders that may be forums or PATIO rooms: no dot anywhere in the name.
std::vector<DiskName> ScanFolders(const std::string& folder, bool* opened = nullptr) {
    std::vector<DiskName> out;
    for (DiskName& n : ListFolder(folder, NodeKind::Folder, opened)) {
        // A name with any dot in it, such as "fxyz.old", is dropped; the rest keep ListFolder's
        // sorted order.
        if (n.Raw.find('.') == std::string::npos) out.push_back(std::move(n));
    }
    return out;
}

// Feeds the lines of a catalogue found by its fixed name among the folder's files; false when
// there is none.
bool ReadCatalogue(const std::string& folder, const std::vector<DiskName>& files,
                   std::string_view name, const LineVisitor& onLine) {
    DiskName found;
    // An exact match of the CP932 text wins over a case-insensitive one; with neither, the
    // catalogue is absent and nothing is read.
    if (!FindFixedNameIn(files, name, found)) return false;
    const std::string path = folder + found.Raw;
    // A catalogue that exists but cannot be opened or read throws instead of returning false, so
    // callers can tell it from an absent one.
    if (ReadLines(path, LineEnds::Catalogue, onLine) != ReadResult::Ok) ThrowCannotOpenLocal(path);
    return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr stops at the end of s, so a shorter s cannot equal the prefix: "ME" does not start
    // with "MES_".
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The message shows the CP932 path with control bytes as `?`; the format and the display path are
// kept as separate fields.
EPathMessage::EPathMessage(const std::string& cp932Format, const std::string& displayPath,
                           const std::string& cp932Path)
    : EVelkError(text::Substitute(cp932Format, Visible(cp932Path))),
      Format(cp932Format),
      DisplayPath(Visible(displayPath)) {}

// The drive goes into the format first, 'D' as "D:", and EPathMessage then puts in the CP932 form
// of the prefix.
ENoDriveError::ENoDriveError(const std::string& localPrefix, char drive)
    : EPathMessage(text::Substitute(text::NoDriveInPrefix(), std::string(1, drive) + ":"),
                   localPrefix, DiskNameToCp932(localPrefix)),
      Drive(drive) {}

void ThrowCannotOpenLocal(const std::string& localPath) {
    // The path is shown as given on the disk, and the message uses its CP932 form.
    throw EFileOpenError(text::FileCannotOpen(), localPath, DiskNameToCp932(localPath));
}

void ThrowCannotOpenFolder(const std::string& localFolder) {
    throw EFileOpenError(text::FolderCannotOpen(), localFolder, DiskNameToCp932(localFolder));
}

std::string ParseGlobalDat(std::string_view bytes) {
    // Fewer than 3 bytes hold no length byte, so there is no folder.
    if (bytes.size() < 3) return {};
    const size_t n = static_cast<unsigned char>(bytes[2]);
    // substr stops at the end of the bytes: with a length byte of 10 and only 6 bytes after it,
    // path holds those 6.
    std::string_view path = bytes.substr(3, n);
    const size_t nul = path.find('\0');
    // A NUL ends the path early; a NUL right at offset 3 gives an empty path.
    if (nul != std::string_view::npos) {
        path = path.substr(0, nul);
    } else if (path.size() < n) {
        return {};  // the file ends inside the path
    }
    std::string out(path);
    // The test walks CP932 characters, so a double-byte character whose second byte is `\` is not
    // a trailing `\`: a length of 6 with "C:\LOG" gives "C:\LOG\".
    if (!out.empty() && !EndsWithChar(out, '\\')) out += '\\';
    return out;
}

bool FListLineName(std::string_view line, std::string_view goCommand, std::string& name) {
    const std::string g(goCommand);
    // The command must be followed by a blank, a full-width `)` or an ASCII `)`, and may stand
    // anywhere in the line.
    if (line.find(g + " ") == std::string_view::npos &&
        line.find(g + text::FullWidthCloseParen()) == std::string_view::npos &&
        line.find(g + ")") == std::string_view::npos)
        return false;
    // The name is the trimmed line up to the first "nifty:" (else "Nifty:"), command text
    // included: "ABC (GO FXYZ) nifty:FXYZ" with FXYZ gives "ABC (GO FXYZ) ". With no marker the
    // whole trimmed line is the name.
    const std::string_view trimmed = Trim(line);
    size_t cut = trimmed.find("nifty:");
    if (cut == std::string_view::npos) cut = trimmed.find("Nifty:");
    name = std::string(trimmed.substr(0, cut));
    return true;
}

std::string FListForumName(const std::vector<std::string_view>& lines, std::string_view goCommand) {
    std::string name;
    // The first line that names the command decides; later lines are not looked at.
    for (std::string_view line : lines)
        if (FListLineName(line, goCommand, name)) return name;
    return {};
}

namespace {

// First byte high, second low: '0' and '5' give 0x3035.
uint16_t NumberKey(char first, char second) {
    return static_cast<uint16_t>(static_cast<unsigned char>(first) << 8 |
                                 static_cast<unsigned char>(second));
}

}  // namespace

MesLogNamer::MesLogNamer(std::vector<RoomEntry>& rooms) : rooms_(rooms) {
    for (size_t i = 0; i < rooms.size(); ++i) {
        const std::string& file = rooms[i].FileName;
        // Only names of at least 6 bytes starting "MES_" in either case get a key, from bytes 4
        // and 5: "mes_07.log" keys on '0','7'. emplace keeps the first index, so of two entries
        // with one number the earlier is named.
        if (file.size() >= 6 && StartsWith(UpperAscii(std::string_view(file).substr(0, 4)), "MES_"))
            first_.emplace(NumberKey(file[4], file[5]), i);
    }
}

void MesLogNamer::Line(std::string_view line) {
    // Every line up to and including the first one starting with the header is skipped; the header
    // line names nothing.
    if (!afterHeader_) {
        afterHeader_ = StartsWith(line, text::MesLogHeader());
        return;
    }
    if (StartsWith(line, text::FullWidthGreater()) || line.size() < 2) return;
    // The first entry in list order whose number is the line's two bytes, or, for a blank and
    // a digit, a zero and that digit.
    size_t best = rooms_.size();
    if (const auto it = first_.find(NumberKey(line[0], line[1])); it != first_.end())
        best = it->second;
    // A number written as a blank and a digit, like " 5", also finds the entry keyed "05"; of the
    // two candidates the smaller list index wins.
    if (line[0] == ' ') {
        if (const auto it = first_.find(NumberKey('0', line[1])); it != first_.end())
            best = std::min(best, it->second);
    }
    if (best == rooms_.size()) return;
    const std::string_view trimmed = TrimRight(line);
    // The name is the right-trimmed line from byte 28 on; a line of 28 bytes or fewer clears it. A
    // later line with the same number overwrites the name.
    rooms_[best].RoomName = trimmed.size() > 28 ? std::string(trimmed.substr(28)) : std::string();
}

ArListNamer::ArListNamer(std::vector<RoomEntry>& rooms) : rooms_(rooms) {
    // Every entry is indexed, not only AR_ ones; names differing only in letter case share a key,
    // so one line names all of them.
    for (size_t i = 0; i < rooms.size(); ++i) byName_[UpperAscii(rooms[i].FileName)].push_back(i);
}

void ArListNamer::Line(std::string_view line) {
    // Only the first ",N," counts: `x,N,AR_00001.LOG,"Room"` gives the key AR_00001.LOG and the
    // name Room.
    const size_t mark = line.find(",N,");
    if (mark == std::string_view::npos) return;
    const std::string_view rest = line.substr(mark + 3);
    const size_t quote = rest.find(",\"");
    if (quote == std::string_view::npos) return;
    const auto it = byName_.find(UpperAscii(rest.substr(0, quote)));
    if (it == byName_.end()) return;
    std::string_view name = rest.substr(quote + 2);
    // Only a closing quote in the last byte is dropped; the name is not trimmed, and a later line
    // for the same file overwrites it.
    if (!name.empty() && name.back() == '"') name.remove_suffix(1);
    for (size_t i : it->second) rooms_[i].RoomName = std::string(name);
}

void ApplyMesLog(std::string_view text, std::vector<RoomEntry>& rooms) {
    MesLogNamer namer(rooms);
    for (std::string_view line : TextLines(text)) namer.Line(line);
}

void ApplyArList(std::string_view text, std::vector<RoomEntry>& rooms) {
    ArListNamer namer(rooms);
    for (std::string_view line : TextLines(text)) namer.Line(line);
}

int CompareRoomFiles(const RoomEntry& a, const RoomEntry& b, RoomOrder order) {
    const std::string ua = UpperAscii(a.FileName), ub = UpperAscii(b.FileName);
    // Only the first two letters choose the group; names in neither group compare by text alone.
    const bool aMes = StartsWith(ua, "ME"), bMes = StartsWith(ub, "ME");
    const bool aAr = StartsWith(ua, "AR"), bAr = StartsWith(ub, "AR");
    // The groups are settled before the reversal below, so MES_ logs stay first in Descending too.
    if (aMes && bAr) return -1;
    if (bMes && aAr) return 1;
    int c = ua.compare(ub);
    // Ties of the upper-cased text fall to the text as is, then to the raw bytes: "MES_01.LOG"
    // precedes "mes_01.log" ascending.
    if (c == 0) c = a.FileName.compare(b.FileName);
    if (c == 0) c = a.RawName.compare(b.RawName);
    // Clamped to -1, 0 or 1 before the sign is flipped for Descending.
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return order == RoomOrder::Descending ? -c : c;
}

void SortRooms(std::vector<RoomEntry>& rooms, RoomOrder order) {
    std::stable_sort(rooms.begin(), rooms.end(), [order](const RoomEntry& a, const RoomEntry& b) {
        return CompareRoomFiles(a, b, order) < 0;
    });
}

GlobalDatResult ReadGlobalDat(const std::string& mainFolder) {
    GlobalDatResult result;
    DiskName found;
    // An empty main folder touches no disk: nothing is present and no folder is named.
    if (mainFolder.empty()) return result;
    // A main folder that is there but cannot be listed would otherwise be said to lack
    // Global.Dat.
    bool opened = true;
    const std::vector<DiskName> files = ListFolder(mainFolder, NodeKind::File, &opened);
    if (!opened && IsKind(mainFolder, NodeKind::Folder)) ThrowCannotOpenFolder(mainFolder);
    if (!FindFixedNameIn(files, "Global.Dat", found)) return result;
    result.Present = true;
    std::string bytes;
    const std::string path = mainFolder + found.Raw;
    // The length byte and at most 255 bytes of path: nothing after them is read.
    if (ReadFileHead(path, 3 + 255, bytes) != ReadResult::Ok) ThrowCannotOpenLocal(path);
    // Present with an empty LogFolder means a Global.Dat that names no folder.
    result.LogFolder = ParseGlobalDat(bytes);
    return result;
}

void SetForum(const std::string& mainFolder, const std::string& logFolder,
              std::vector<ForumEntry>& forums) {
    forums.clear();
    // The log folder or PATIO that cannot be read is said once the list stands as far as it
    // goes: an empty list, or one without PATIO's rooms, would not say why.
    std::string unreadable;
    bool opened = true;
    for (const DiskName& folder : ScanFolders(logFolder, &opened)) {
        const std::string upper = UpperAscii(folder.Text);
        // Reserved names are compared with the upper-cased text, so "patio" is skipped too;
        // PATIO's rooms are gathered below.
        if (std::find(kReservedFolders.begin(), kReservedFolders.end(), upper) !=
            kReservedFolders.end())
            continue;
        if (HasMatchingFile(logFolder + folder.Raw + "/", kMesPattern))
            forums.push_back({upper, "", folder.Raw});
    }
    if (!opened) unreadable = logFolder;
    DiskName patio;
    if (FindFixedName(logFolder, "PATIO", NodeKind::Folder, patio)) {
        const std::string patioPath = logFolder + patio.Raw + "/";
        for (const DiskName& room : ScanFolders(patioPath, &opened)) {
            // Each PATIO room with such a file becomes an entry under the command "PATIO", named
            // by its folder text; a failure to list PATIO replaces the log folder's as the one
            // reported.
            if (HasMatchingFile(patioPath + room.Raw + "/", kMesPattern))
                forums.push_back({"PATIO", room.Text, patio.Raw + "/" + room.Raw});
        }
        if (!opened) unreadable = patioPath;
    }
    const auto sayUnreadable = [&unreadable] {
        if (!unreadable.empty()) ThrowCannotOpenFolder(unreadable);
    };
    // Without a main folder or an FLIST.DAT the forums keep empty names and the scan order, as the
    // sort runs only after FLIST.DAT is read.
    if (mainFolder.empty()) return sayUnreadable();
    DiskName flist;
    if (!FindFixedName(mainFolder, "FLIST.DAT", NodeKind::File, flist)) return sayUnreadable();
    // lstrcmpA is an ordinal byte comparison; the sort keeps equal commands in scan order.
    auto sortForums = [&] {
        std::stable_sort(
            forums.begin(), forums.end(),
            [](const ForumEntry& a, const ForumEntry& b) { return a.GoCommand < b.GoCommand; });
    };
    // Each forum takes its name from the first line that names it; reading stops once all have
    // one.
    std::vector<bool> named(forums.size());
    size_t unnamed = 0;
    for (size_t i = 0; i < forums.size(); ++i) {
        // PATIO entries already carry their room name, so only the others count as unnamed.
        named[i] = forums[i].GoCommand == "PATIO";
        if (!named[i]) ++unnamed;
    }
    const std::string path = mainFolder + flist.Raw;
    // Returning false once every forum is named stops the reading; with none to name, only the
    // first line is read.
    const ReadResult read = ReadLines(path, LineEnds::Catalogue, [&](std::string_view line) {
        for (size_t i = 0; i < forums.size(); ++i) {
            // One line may name several forums; a forum already named keeps its first name.
            if (!named[i] && FListLineName(line, forums[i].GoCommand, forums[i].ForumName)) {
                named[i] = true;
                --unnamed;
            }
        }
        return unnamed > 0;
    });
    // Sorting before either throw leaves a sorted list behind on an error, and an unreadable
    // FLIST.DAT is raised in place of an unlisted folder.
    sortForums();
    if (read != ReadResult::Ok) ThrowCannotOpenLocal(path);
    sayUnreadable();
}

std::string ForumFolderPath(const std::string& logFolder, const ForumEntry& forum) {
    // Folder is raw, so "patio/Room" gives logFolder + "patio/Room/".
    return logFolder + forum.Folder + "/";
}

void SetRoom(const std::string& logFolder, const ForumEntry& forum, RoomOrder order,
             std::vector<RoomEntry>& rooms) {
    rooms.clear();
    const std::string folder = ForumFolderPath(logFolder, forum);
    // One listing serves the logs and the catalogues: a forum may hold many thousand logs.
    const std::vector<DiskName> files = ListFolder(folder, NodeKind::File);
    // All MES_ entries precede all AR_ entries, each group in listing order; names starting with a
    // dot are skipped.
    for (const char* pattern : {"MES_??.LOG", "AR_?????.LOG"}) {
        for (DiskName& n : MatchNames(files, pattern))
            rooms.push_back({std::move(n.Text), "", std::move(n.Raw)});
    }
    {
        MesLogNamer namer(rooms);
        ReadCatalogue(folder, files, "MES.LOG", [&](std::string_view line) {
            namer.Line(line);
            return true;
        });
    }
    ArListNamer namer(rooms);
    // ARLIST.DAT is read second and indexes every entry, so its name wins for an entry both name.
    // An absent catalogue leaves names empty; an unreadable one throws with the list unsorted.
    ReadCatalogue(folder, files, "ARLIST.DAT", [&](std::string_view line) {
        namer.Line(line);
        return true;
    });
    // Sorting comes last so the namers' indices stayed valid while they ran.
    SortRooms(rooms, order);
}

}  // namespace aircraft
