// The log list on screen: the check list widget that takes dropped files, and TLogListView,
// which keeps its rows in step with the list model (TLogFileList).
//
// Each change touches only its own rows, so the list keeps its scroll position and a list of
// any length is updated in time proportional to the change. A row's tooltip shows its path in
// full and how the last run that read the log read it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <map>
#include <string>
#include <vector>

#include "app/log_file_list.h"
#include "engine/log_encoding.h"

class QLabel;

namespace app {

// The log list's rows: each as wide as the list, whatever its text.
class TListWideRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The log list: a check list that also takes files dropped from a file manager.
class TLogListWidget : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    // Local files and folders of one drop, in the order given, as file-system bytes.
    void FilesDropped(const QList<QByteArray>& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// Binds the widget to the model: the model changes first, then the view is told which rows.
class TLogListView {
public:
    TLogListView(TLogFileList& list, TLogListWidget* widget) : list_(list), widget_(widget) {}

    // Every row made to follow the model (after a sort or a load).
    void ShowList();
    // The rows from firstNew on were appended; they come into view.
    void ShowAppended(int firstNew);
    // Every row's mark; returns the first row whose mark changed, or -1.
    int ShowMarks();
    void ShowRowMark(int row);
    void ShowRowDeleted(int row);
    void ShowSelection();
    // After a run: each log's reading in its row's tooltip, and what became 〓 in note.
    void ShowReadings(const std::vector<std::string>& paths,
                      const std::vector<engine::TLogReading>& reads, QLabel* note);

private:
    QListWidgetItem* NewRow(const LogFileEntry& entry) const;
    void ShowReadingTip(QListWidgetItem* item, const std::string& path) const;

    TLogFileList& list_;
    TLogListWidget* widget_;
    std::map<std::string, QString> readingTips_;  // by path, from the runs so far
};

}  // namespace app
