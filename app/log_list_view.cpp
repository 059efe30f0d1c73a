/*
 * Shows a TLogFileList in a QListWidget and takes in files dropped on it. TLogListView mirrors the
 * model's entries, check marks and selection into the widget, with row i always standing for entry
 * i. Each Show method touches only what its change affected, under a QSignalBlocker so the
 * widget's signals do not report these updates as the user's own. ShowReadings keeps a reading tip
 * per path, and ShowReadingTip adds it to that path's row, including rows made later.
 * TLogListWidget accepts drags that carry URLs and emits FilesDropped with the local paths as
 * bytes.
 */
#include "app/log_list_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "app/reading_notes.h"
#include "app/shown_text.h"

namespace app {

namespace {

// A dropped file's path as the file system's bytes, taken from the URI's percent-encoding: the
// decoded text would have replaced every byte that is not UTF-8.
QByteArray LocalPathBytes(const QUrl& url) {
    // Decoding the fully encoded path by bytes gives back names that are not UTF-8. For example,
    // "%FF" becomes the byte 0xFF rather than a replacement character.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host(QUrl::FullyEncoded);
    if (!host.isEmpty() && host != QStringLiteral("localhost"))
        path.prepend("//" + host.toLatin1());
    return path;
}

Qt::CheckState Mark(const LogFileEntry& entry) {
    return entry.Checked ? Qt::Checked : Qt::Unchecked;
}

}  // namespace

QSize TListWideRows::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // No width of its own: the list gives each row its whole width.
    return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
}

void TLogListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Moves are accepted by the same test as entering, so the drop stays offered over every row.
void TLogListWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TLogListWidget::dropEvent(QDropEvent* event) {
    QList<QByteArray> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(LocalPathBytes(url));
    // The drop is accepted even when no URL was local, but the signal goes out only with at least
    // one path.
    event->acceptProposedAction();
    if (!paths.isEmpty()) emit FilesDropped(paths);
}

QListWidgetItem* TLogListView::NewRow(const LogFileEntry& entry) const {
    auto* item = new QListWidgetItem(ShowPath(entry.Path));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Mark(entry));
    return item;
}

void TLogListView::ShowList() {
    const QSignalBlocker block(widget_);
    const std::vector<LogFileEntry>& entries = list_.Entries();
    const int count = static_cast<int>(entries.size());
    while (widget_->count() > count) delete widget_->takeItem(widget_->count() - 1);
    for (int row = 0; row < count; ++row) {
        const LogFileEntry& entry = entries[static_cast<size_t>(row)];
        if (row >= widget_->count()) {
            widget_->addItem(NewRow(entry));
            ShowReadingTip(widget_->item(row), entry.Path);
            continue;
        }
        QListWidgetItem* item = widget_->item(row);
        const QString text = ShowPath(entry.Path);
        if (item->text() != text) {
            item->setText(text);
            // A row's tip depends on its path, so it is redone only when the shown path changed.
            ShowReadingTip(item, entry.Path);
        }
        if (item->checkState() != Mark(entry)) item->setCheckState(Mark(entry));
    }
    ShowSelection();
}

void TLogListView::ShowAppended(int firstNew) {
    const std::vector<LogFileEntry>& entries = list_.Entries();
    // firstNew is the first model row not yet in the widget; when it is past the end, nothing was
    // appended.
    if (firstNew >= static_cast<int>(entries.size())) return;
    {
        const QSignalBlocker block(widget_);
        for (size_t i = static_cast<size_t>(firstNew); i < entries.size(); ++i) {
            widget_->addItem(NewRow(entries[i]));
            ShowReadingTip(widget_->item(widget_->count() - 1), entries[i].Path);
        }
    }
    // The new rows come into view, the first of them rather than the last.
    widget_->scrollToItem(widget_->item(widget_->count() - 1));
    // Scrolling to the last new row first and then to the first shows the whole run when it fits,
    // and otherwise leaves its first row in view.
    widget_->scrollToItem(widget_->item(firstNew));
}

// Returns the first row whose mark changed, or -1 when every shown mark already matched. Rows
// beyond the shorter of widget and model are left alone.
int TLogListView::ShowMarks() {
    const QSignalBlocker block(widget_);
    const std::vector<LogFileEntry>& entries = list_.Entries();
    int first = -1;
    for (int row = 0; row < widget_->count() && row < static_cast<int>(entries.size()); ++row) {
        QListWidgetItem* item = widget_->item(row);
        const Qt::CheckState mark = Mark(entries[static_cast<size_t>(row)]);
        if (item->checkState() == mark) continue;
        item->setCheckState(mark);
        if (first < 0) first = row;
    }
    return first;
}

void TLogListView::ShowRowMark(int row) {
    if (row < 0 || row >= widget_->count() || row >= list_.Count()) return;
    {
        const QSignalBlocker block(widget_);
        widget_->item(row)->setCheckState(Mark(list_.Entries()[static_cast<size_t>(row)]));
    }
    // The scroll runs after the blocker's scope has ended.
    widget_->scrollToItem(widget_->item(row));
}

void TLogListView::ShowRowDeleted(int row) {
    if (row < 0 || row >= widget_->count()) return;
    const QSignalBlocker block(widget_);
    // Only the widget's row is removed here. The selection is then redrawn from the model's.
    delete widget_->takeItem(row);
    ShowSelection();
}

void TLogListView::ShowSelection() {
    const QSignalBlocker block(widget_);
    const int row = list_.Selected();
    if (row >= 0) {
        widget_->setCurrentRow(row);
    } else {
        // With no selected row, both the current item and the selection are cleared, so no row
        // stays marked.
        widget_->setCurrentItem(nullptr);
        widget_->clearSelection();
    }
}

void TLogListView::ShowReadings(const std::vector<std::string>& paths,
                                const std::vector<engine::TLogReading>& reads, QLabel* note) {
    QStringList notes;
    // Readings pair with paths by index, and any surplus in either vector is ignored. Each note
    // names only the part of the shown path after its last '/'.
    for (size_t i = 0; i < paths.size() && i < reads.size(); ++i) {
        readingTips_[paths[i]] = Show(ReadingTip(reads[i]));
        const std::string said = ReadingNote(reads[i]);
        if (!said.empty())
            notes << ShowPath(paths[i]).section(QLatin1Char('/'), -1) + QStringLiteral(": ") +
                         Show(said);
    }
    // The label joins the notes with two spaces; its tooltip puts one note on each line.
    note->setText(notes.join(QStringLiteral("  ")));
    note->setToolTip(PlainTip(notes.join(QLatin1Char('\n'))));
    const std::vector<LogFileEntry>& entries = list_.Entries();
    // Every row's tip is redone, since a reading may concern a path that is already listed.
    for (int row = 0; row < widget_->count() && row < static_cast<int>(entries.size()); ++row)
        ShowReadingTip(widget_->item(row), entries[static_cast<size_t>(row)].Path);
}

void TLogListView::ShowReadingTip(QListWidgetItem* item, const std::string& path) const {
    const auto tip = readingTips_.find(path);
    // A row's tip is its shown path, with the reading tip on a second line when one is kept for
    // that path.
    item->setToolTip(PlainTip(tip != readingTips_.end()
                                  ? ShowPath(path) + QLatin1Char('\n') + tip->second
                                  : ShowPath(path)));
}

}  // namespace app
