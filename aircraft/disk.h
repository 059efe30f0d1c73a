// The browser's view of the local disk: folder listings in a fixed order, the `?` file patterns,
// the fixed-name lookup, and reads of a file's head or lines that never block.
//
// Paths are the file system's bytes with `/`; a folder path given here ends in `/`. Each listed
// name keeps its bytes for paths and carries its text for the rules (DiskNameToCp932).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "aircraft/cp932_text.h"

namespace aircraft {

struct DiskName {
    std::string Raw;   // as listed, for paths
    std::string Text;  // CP932, for the rules
};

enum class NodeKind { Any, File, Folder };

// Whether path names a regular file (File) or a folder (Folder), links followed.
bool IsKind(const std::string& path, NodeKind kind);

// Every name in the folder but "." and "..", of the given kind, in name order: the bytes as
// listed with ASCII letters upper-cased, ties by the bytes as listed. A folder that cannot be
// read lists nothing; opened, when given, says whether it could be.
std::vector<DiskName> ListFolder(const std::string& folder, NodeKind kind, bool* opened = nullptr);

// Regular files whose text matches the `?` pattern; names starting with "." never match.
std::vector<DiskName> MatchFiles(const std::string& folder, std::string_view pattern);
// The same over a listing of files already made.
std::vector<DiskName> MatchNames(const std::vector<DiskName>& files, std::string_view pattern);
bool HasMatchingFile(const std::string& folder, std::string_view pattern);

// A fixed name (CP932) in the folder: the exact spelling first, else the first name in listing
// order equal to it without regard to ASCII case; only names of the given kind count. False when
// there is none.
bool FindFixedName(const std::string& folder, std::string_view name, NodeKind kind,
                   DiskName& found);
// The same over a listing already made.
bool FindFixedNameIn(const std::vector<DiskName>& names, std::string_view name, DiskName& found);

// Files are read only as far as their format needs, and only when they are regular files, so
// that a FIFO or a device never blocks and a huge file costs no more memory than a small one.
enum class ReadResult { Ok, CannotOpen };
// At most `limit` bytes from the head of a regular file.
ReadResult ReadFileHead(const std::string& path, size_t limit, std::string& bytes);
// The lines of a regular file, read in blocks: memory holds one block and one line
// (kMaxLineBytes at most). Reading stops when the visitor wants no more lines.
ReadResult ReadLines(const std::string& path, LineEnds ends, const LineVisitor& onLine);

}  // namespace aircraft
