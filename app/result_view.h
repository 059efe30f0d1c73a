// TResultView: the report view. Lines are CP932 bytes shown converted; each row keeps the bytes
// it was appended with, so an unedited report saves back byte for byte, and an edited row keeps
// the bytes of what the user did not change (sjis::Utf8ToCp932Edited).
//
// Read-only at start; Ctrl+Z flips that and nothing else. Ctrl+C copies (a selection only),
// Ctrl+X and Ctrl+V work only while editable. Every route that inserts text (keys, middle click,
// context menu, drop) passes one check: refused while read-only, and text without a CP932 form
// is refused with a beep. No wrapping, no undo, Tab leaves the view.
#pragma once

#include <QPlainTextEdit>

class QMenu;
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/result_lines.h"

namespace app {

class TResultView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TResultView(QWidget* parent = nullptr);

    // Sets what a refused paste calls (the desktop's beep).
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    void Clear();
    // Appends one CP932 text by the view's rules (trimmed; split at CR; before the closing empty
    // line). Leaves the view scrolled where it was unless it has the focus.
    void Append(std::string_view cp932Text);
    // Appends each text as Append does, put into the view in one step (a report of thousands of
    // lines appears at once instead of being laid out line by line).
    void AppendLines(const std::vector<std::string>& cp932Texts);
    // The number of lines, the closing empty line included; 0 only when nothing was appended
    // since the last Clear and nothing was typed.
    size_t LineCount() const;
    // The lines as they stand now, hand edits included, as CP932 (trimmed). Raises
    // sjis::EConvertError when an edited row cannot be saved as it shows.
    std::vector<std::string> Lines() const;
    // Each line + CR LF, the closing empty line included: what a save writes.
    std::string SavedBytes() const;

    bool IsReadOnly() const { return isReadOnly(); }
    void ToggleReadOnly();

    // The context menu as the view shows it at at (viewport coordinates); the caller owns it.
    QMenu* CreateContextMenu(const QPoint& at);

signals:
    // A double click on a line, or Enter on the caret's line, while read-only (0-based).
    void LineActivated(int line);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void SetReadOnlyKeepingCaret(bool readOnly);
    // Where the underline caret stands, in viewport coordinates.
    QRect CaretRect() const;
    // Repaints where the caret was drawn last and where it stands now: the view itself
    // repaints only a bar's width at the caret, which would leave the rest of the line behind.
    void RepaintCaret();

    TResultLines model_;  // holds the appended lines until the user edits
    QRect caretDrawn_;    // where paintEvent drew the caret last; empty when it did not
    bool hasLines_ = false;
    std::function<void()> beep_;
};

}  // namespace app
