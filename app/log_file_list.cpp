// The check list's model: entries in the order they came, check marks, one selected row.
#include "app/log_file_list.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace app {
namespace {

// Upper-cases ASCII letters only. Every byte from 0x80 up, such as a byte of a CP932 or UTF-8
// name, is returned as it is.
unsigned char Upper(unsigned char b) {
    return b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b;
}

// Compares case-blind first and falls back on raw bytes only when neither path comes first that
// way, so the order is total. For example, "abc" sorts before "ABD" because 'C' < 'D'. "a.log" and
// "A.log" tie case-blind, so raw bytes decide and "A.log" (0x41) sorts first.
bool SortsBefore(const std::string& a, const std::string& b) {
    const auto less = [](char x, char y) {
        return Upper(static_cast<unsigned char>(x)) < Upper(static_cast<unsigned char>(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) return false;
    return a < b;
}

}  // namespace

TLogFileList::TLogFileList(IdentifyFn identify) : identify_(std::move(identify)) {}

bool TLogFileList::AddLogFile(const std::string& path) {
    FileKey key = identify_(path);
    return Add(path, key);
}

// Both refusals return before key is touched, so a caller still holds a whole key after a false.
bool TLogFileList::Add(const std::string& path, FileKey& key) {
    // A duplicate in either index refuses the path. A path to a missing file is told apart by its
    // cleaned path alone.
    if (cleanPaths_.count(key.CleanPath) > 0) return false;
    if (key.Exists && inodes_.count({key.Device, key.Inode}) > 0) return false;
    cleanPaths_.insert(key.CleanPath);
    if (key.Exists) inodes_.insert({key.Device, key.Inode});
    // entries_ and keys_ grow together, so entry i's key stays at keys_[i], which DeleteSelected
    // and Sort rely on.
    entries_.push_back(LogFileEntry{path, false});
    keys_.push_back(std::move(key));
    return true;
}

void TLogFileList::AddChecked(const std::vector<std::string>& paths) {
    // Rows from before onward are the ones this call appended, and the pass below checks them all.
    // An older row is checked only when a refused path matched it.
    const size_t before = entries_.size();
    std::unordered_set<std::string> listedPaths;
    std::unordered_set<std::pair<uint64_t, uint64_t>, InodeHash> listedInodes;
    for (const std::string& path : paths) {
        FileKey key = identify_(path);
        // Add leaves key intact when it refuses, so its path and identity can still find the entry
        // already listed.
        if (Add(path, key)) continue;
        // Already listed, or named twice: the entry it names is found below.
        listedPaths.insert(key.CleanPath);
        if (key.Exists) listedInodes.insert({key.Device, key.Inode});
    }
    // A single pass covers every path. Example: list [a]; AddChecked({b, a, b}) appends b as row
    // 1, and a is refused and marks row 0. The second b is refused too, but its row is new and
    // checked anyway.
    for (size_t i = 0; i < entries_.size(); ++i) {
        const FileKey& key = keys_[i];
        if (i >= before || listedPaths.count(key.CleanPath) > 0 ||
            (key.Exists && listedInodes.count({key.Device, key.Inode}) > 0))
            entries_[i].Checked = true;
    }
}

void TLogFileList::Select(int row) {
    // Any out-of-range row, not only -1, leaves nothing selected.
    selected_ = row >= 0 && row < Count() ? row : -1;
}

void TLogFileList::SetTopRow(int row) {
    // An out-of-range row puts the list at its top.
    topRow_ = row >= 0 && row < Count() ? row : 0;
}

void TLogFileList::SetChecked(int row, bool checked) {
    if (row >= 0 && row < Count()) entries_[static_cast<size_t>(row)].Checked = checked;
}

void TLogFileList::ToggleChecked(int row) {
    if (row >= 0 && row < Count()) {
        bool& mark = entries_[static_cast<size_t>(row)].Checked;
        mark = !mark;
    }
}

void TLogFileList::UncheckSelected() {
    SetChecked(selected_, false);
}

void TLogFileList::CheckAll() {
    for (LogFileEntry& entry : entries_) entry.Checked = true;
}

void TLogFileList::UncheckAll() {
    for (LogFileEntry& entry : entries_) entry.Checked = false;
}

void TLogFileList::DeleteSelected() {
    // Select keeps selected_ in range, so only the no-selection case needs a guard.
    if (selected_ < 0) return;
    const FileKey& key = keys_[static_cast<size_t>(selected_)];
    // Dropping the key from both indexes lets the same file be added again later.
    cleanPaths_.erase(key.CleanPath);
    if (key.Exists) inodes_.erase({key.Device, key.Inode});
    entries_.erase(entries_.begin() + selected_);
    keys_.erase(keys_.begin() + selected_);
    selected_ = -1;
    // Example: with three rows and topRow_ 2, deleting one leaves two rows, so topRow_ becomes 1.
    // An emptied list gives 0.
    if (topRow_ >= Count()) topRow_ = std::max(0, Count() - 1);
}

void TLogFileList::Sort() {
    // Selection and top row are row numbers and stay as they are; each key moves with its entry.
    std::vector<size_t> order(entries_.size());
    // Sorting row numbers rather than entries lets each key follow its entry. The stable sort
    // keeps the added order for paths that are equal byte for byte.
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return SortsBefore(entries_[a].Path, entries_[b].Path);
    });
    std::vector<LogFileEntry> entries;
    std::vector<FileKey> keys;
    entries.reserve(order.size());
    keys.reserve(order.size());
    // Each index occurs once in order, so every source element is moved from exactly once.
    for (const size_t i : order) {
        entries.push_back(std::move(entries_[i]));
        keys.push_back(std::move(keys_[i]));
    }
    entries_ = std::move(entries);
    keys_ = std::move(keys);
}

std::vector<std::string> TLogFileList::CheckedPaths() const {
    std::vector<std::string> paths;
    for (const LogFileEntry& entry : entries_)
        if (entry.Checked) paths.push_back(entry.Path);
    return paths;
}

std::vector<std::string> TLogFileList::FirstTen() const {
    std::vector<std::string> paths;
    // Returns fewer than ten paths when the list is shorter.
    for (size_t i = 0; i < entries_.size() && i < 10; ++i) paths.push_back(entries_[i].Path);
    return paths;
}

}  // namespace app
