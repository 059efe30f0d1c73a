// LogFileList: the model behind the window's check list of log files.
//
// Paths are the file system's bytes as given. No two entries name the same file: the same
// cleaned absolute path, or the same device and inode when both paths named an existing file as
// they were added (a file's identity is taken once, when its path is added). New entries are
// appended, unchecked unless added by AddChecked; the list is never kept sorted. Adding looks the
// path up in two indexes (path and identity), so adding n paths costs n identity look-ups, not n².
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace app {

struct LogFileEntry {
    std::string Path;
    bool Checked = false;
};

// What tells two paths apart: the lexically cleaned absolute path always, the device and inode
// when the path named an existing file.
struct FileKey {
    std::string CleanPath;
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
};

class TLogFileList {
public:
    using IdentifyFn = std::function<FileKey(const std::string&)>;
    explicit TLogFileList(IdentifyFn identify);

    // Appends path unchecked unless an entry names the same file; true when appended.
    bool AddLogFile(const std::string& path);
    // Adds each path as AddLogFile does and checks it; where a path names a file already listed,
    // that entry is checked instead. The other entries keep their marks. Costs one pass over the
    // list besides the look-ups, however many paths.
    void AddChecked(const std::vector<std::string>& paths);

    const std::vector<LogFileEntry>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }

    // The selected row, or -1. Select(-1) clears the selection; out-of-range rows clear it too.
    int Selected() const { return selected_; }
    void Select(int row);
    // The first visible row; kept by Sort like the selection.
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);

    void SetChecked(int row, bool checked);
    void ToggleChecked(int row);
    void UncheckSelected();  // 取消
    void CheckAll();         // 全選択
    void UncheckAll();       // 全消去
    void DeleteSelected();   // 削除: afterwards nothing is selected
    // SORT: ascending by path with ASCII letters upper-cased, ties by raw bytes, stable; check
    // marks move with their paths; the selected row number and the top row stay.
    void Sort();

    // The checked paths in list order: a run's CheckedFiles.
    std::vector<std::string> CheckedPaths() const;
    // At most the first ten paths: what the settings keep.
    std::vector<std::string> FirstTen() const;

private:
    struct InodeHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& id) const {
            return std::hash<uint64_t>()(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
        }
    };

    // Appends path with its key unless an entry names the same file; the key is moved from
    // only when appended.
    bool Add(const std::string& path, FileKey& key);

    IdentifyFn identify_;
    std::vector<LogFileEntry> entries_;
    std::vector<FileKey> keys_;  // keys_[i] was taken when entries_[i] was added
    std::unordered_set<std::string> cleanPaths_;
    std::unordered_set<std::pair<uint64_t, uint64_t>, InodeHash> inodes_;
    int selected_ = -1;
    int topRow_ = 0;
};

}  // namespace app
