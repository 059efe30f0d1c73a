// The catalogue readers: Global.Dat, FLIST.DAT, MES.LOG and ARLIST.DAT, and the room order.
//
// Input: a first byte choosing the reader; then, up to the first NUL, file names (one a line;
// those of room logs form the room list) or GO commands for FLIST.DAT; after the NUL the
// catalogue's bytes. For Global.Dat the whole rest is the file.
//
// Checks: Global.Dat gives empty text or a path from the file's bytes 3.. ending in one `\`;
// an FLIST.DAT name is a piece of one of its lines; a room name is a piece of the catalogue
// text; the room order is a strict total order (antisymmetric, and a sorted list is sorted by
// it), MES_ logs come before AR_ logs in both orders, and descending is ascending reversed. The
// indexed room namers name every entry as the rules do when written out entry by entry, and the
// text cut into lines in small blocks gives the lines of the whole text.
#include "aircraft/catalogues.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "aircraft/cp932_text.h"
#include "aircraft/texts.h"
#include "fuzz/fuzz_check.h"

namespace {

using aircraft::RoomEntry;
using aircraft::RoomOrder;

int Sign(int v) {
    return (v > 0) - (v < 0);
}

bool IsMes(const RoomEntry& r) {
    return aircraft::UpperAscii(r.FileName).rfind("ME", 0) == 0;
}
bool IsAr(const RoomEntry& r) {
    return aircraft::UpperAscii(r.FileName).rfind("AR", 0) == 0;
}

void CheckOrder(std::vector<RoomEntry> rooms) {
    for (const RoomEntry& a : rooms) {
        for (const RoomEntry& b : rooms) {
            for (RoomOrder o : {RoomOrder::Ascending, RoomOrder::Descending}) {
                const int ab = aircraft::CompareRoomFiles(a, b, o);
                VELK_FUZZ_CHECK(Sign(ab) == -Sign(aircraft::CompareRoomFiles(b, a, o)));
                if (IsMes(a) && IsAr(b)) VELK_FUZZ_CHECK(ab < 0);
            }
        }
    }
    std::vector<RoomEntry> up = rooms, down = rooms;
    aircraft::SortRooms(up, RoomOrder::Ascending);
    aircraft::SortRooms(down, RoomOrder::Descending);
    for (size_t i = 1; i < up.size(); ++i) {
        VELK_FUZZ_CHECK(aircraft::CompareRoomFiles(up[i - 1], up[i], RoomOrder::Ascending) <= 0);
        VELK_FUZZ_CHECK(aircraft::CompareRoomFiles(down[i - 1], down[i], RoomOrder::Descending) <=
                        0);
    }
    // Re-sorting a list gives what sorting it anew gives.
    std::vector<RoomEntry> again = down;
    aircraft::SortRooms(again, RoomOrder::Ascending);
    for (size_t i = 0; i < up.size(); ++i) {
        VELK_FUZZ_CHECK(again[i].FileName == up[i].FileName);
    }
}

// The naming rules as written, one entry after another for every line, against which the
// indexed namers are checked.
void ReferenceMesLog(std::string_view text, std::vector<RoomEntry>& rooms) {
    bool afterHeader = false;
    for (std::string_view line : aircraft::TextLines(text)) {
        if (!afterHeader) {
            const std::string& header = aircraft::text::MesLogHeader();
            afterHeader = line.substr(0, header.size()) == header;
            continue;
        }
        if (line.substr(0, 2) == aircraft::text::FullWidthGreater() || line.size() < 2) continue;
        const std::string_view trimmed = aircraft::TrimRight(line);
        for (RoomEntry& room : rooms) {
            if (aircraft::UpperAscii(room.FileName).rfind("MES_", 0) != 0 ||
                room.FileName.size() < 6)
                continue;
            const char n1 = room.FileName[4], n2 = room.FileName[5];
            if ((n1 == line[0] && n2 == line[1]) ||
                (n1 == '0' && line[0] == ' ' && n2 == line[1])) {
                room.RoomName = trimmed.size() > 28 ? std::string(trimmed.substr(28)) : "";
                break;
            }
        }
    }
}

void ReferenceArList(std::string_view text, std::vector<RoomEntry>& rooms) {
    for (std::string_view line : aircraft::TextLines(text)) {
        const size_t mark = line.find(",N,");
        if (mark == std::string_view::npos) continue;
        const std::string_view rest = line.substr(mark + 3);
        const size_t quote = rest.find(",\"");
        if (quote == std::string_view::npos) continue;
        std::string_view name = rest.substr(quote + 2);
        if (!name.empty() && name.back() == '"') name.remove_suffix(1);
        for (RoomEntry& room : rooms) {
            if (aircraft::UpperAscii(room.FileName) == aircraft::UpperAscii(rest.substr(0, quote)))
                room.RoomName = std::string(name);
        }
    }
}

// The lines of a text fed in blocks of `block` bytes.
std::vector<std::string> LinesInBlocks(std::string_view text, size_t block) {
    std::vector<std::string> lines;
    const aircraft::LineVisitor onLine = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    aircraft::LineCutter cutter(aircraft::LineEnds::Catalogue, onLine);
    for (size_t at = 0;; at += block) {
        if (!cutter.Feed(text.substr(std::min(at, text.size()), block), at + block >= text.size()))
            break;
    }
    return lines;
}

bool InText(std::string_view text, const std::string& piece) {
    return piece.empty() || text.find(piece) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view in = velk_fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            const std::string path = aircraft::ParseGlobalDat(in);
            if (!path.empty()) {
                VELK_FUZZ_CHECK(in.size() >= 3);
                VELK_FUZZ_CHECK(path.size() <= 256);
                const std::string_view body = in.substr(3);
                VELK_FUZZ_CHECK(body.substr(0, path.size() - 1) ==
                                std::string_view(path).substr(0, path.size() - 1));
                // The appended `\` is a byte of its own: after a lone lead byte at the end of the
                // file's path it forms a pair with it, as the file's bytes would have.
                VELK_FUZZ_CHECK(path.back() == '\\');
                VELK_FUZZ_CHECK(path.find('\0') == std::string::npos);
            }
            return 0;
        }
        case 1: {
            std::string_view head, text;
            velk_fuzz::SplitAt(in, '\0', head, text);
            const std::vector<std::string_view> lines = aircraft::TextLines(text);
            for (std::string_view g : velk_fuzz::SplitAll(head, '\n')) {
                const std::string name = aircraft::FListForumName(lines, g);
                if (name.empty()) continue;
                bool found = false;
                for (std::string_view line : lines) found = found || InText(line, name);
                VELK_FUZZ_CHECK(found);
            }
            return 0;
        }
        default: {
            std::string_view head, text;
            velk_fuzz::SplitAt(in, '\0', head, text);
            std::vector<RoomEntry> rooms;
            // Only names the room scan lists: the order is a total one on them alone (a name
            // starting with neither ME nor AR could sit between the two groups).
            for (std::string_view name : velk_fuzz::SplitAll(head, '\n')) {
                if (rooms.size() < 6 && (aircraft::MatchWildcard("MES_??.LOG", name) ||
                                         aircraft::MatchWildcard("AR_?????.LOG", name)))
                    rooms.push_back({std::string(name), "", std::string(name)});
            }
            // A file's blocks give the lines its whole text gives.
            const std::vector<std::string_view> whole = aircraft::TextLines(text);
            const std::vector<std::string> cut = LinesInBlocks(text, data[0] / 4 % 7 + 1);
            VELK_FUZZ_CHECK(cut.size() == whole.size());
            for (size_t i = 0; i < cut.size(); ++i) VELK_FUZZ_CHECK(cut[i] == whole[i]);
            std::vector<RoomEntry> reference = rooms;
            if (data[0] % 4 == 2) {
                aircraft::ApplyMesLog(text, rooms);
                ReferenceMesLog(text, reference);
            } else {
                aircraft::ApplyArList(text, rooms);
                ReferenceArList(text, reference);
            }
            for (size_t i = 0; i < rooms.size(); ++i) {
                VELK_FUZZ_CHECK(InText(text, rooms[i].RoomName));
                VELK_FUZZ_CHECK(rooms[i].RoomName == reference[i].RoomName);
            }
            CheckOrder(rooms);
            return 0;
        }
    }
}
