// LogFileList: the model behind the window's check list of log files.
//
// Paths are the file system's bytes as given. No two entries name the same file (same device
// and inode when both exist, else the same cleaned absolute path). New entries are unchecked and
// appended; the list is never kept sorted.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

struct LogFileEntry {
    std::string Path;
    bool Checked = false;
};

class TLogFileList {
public:
    using SameFileFn = std::function<bool(const std::string&, const std::string&)>;
    explicit TLogFileList(SameFileFn sameFile);

    // Appends path unchecked unless an entry names the same file; true when appended.
    bool AddLogFile(const std::string& path);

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
    SameFileFn sameFile_;
    std::vector<LogFileEntry> entries_;
    int selected_ = -1;
    int topRow_ = 0;
};

}  // namespace app
