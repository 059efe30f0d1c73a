#include "app/result_view.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "sjis/convert.h"

namespace app {

namespace {

QString Show(std::string_view cp932) {
    return QString::fromStdString(sjis::Cp932ToUtf8(cp932));
}

// A row's CP932 bytes as the report gave them: showing is not reversible (several codes show
// one character, U+FFFD stands for any bytes without one), so saving starts from these.
struct OriginalLine : QTextBlockUserData {
    explicit OriginalLine(std::string bytes) : Bytes(std::move(bytes)) {}
    std::string Bytes;
};

// Whether text has a CP932 form.
bool HasCp932Form(const QString& text) {
    try {
        sjis::Utf8ToCp932(text.toStdString());
        return true;
    } catch (const sjis::EConvertError&) {
        return false;
    }
}

}  // namespace

TResultView::TResultView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    document()->setDocumentMargin(4);
    setCursorWidth(0);  // paintEvent draws the caret as an underline instead of a bar
    SetReadOnlyKeepingCaret(true);
    // Any change, an append or a hand edit, gives the view lines until the next Clear.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { hasLines_ = true; });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { RepaintCaret(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        // Scrolled: the pixels drawn moved with the text.
        if (dy != 0 && !caretDrawn_.isEmpty()) caretDrawn_.translate(0, dy);
    });
}

QRect TResultView::CaretRect() const {
    // An underline as wide as an average character, 2 pixels high, at the bottom of the
    // character cell.
    const QRect cell = cursorRect();
    return QRect(cell.left(), cell.bottom() - 1, fontMetrics().averageCharWidth(), 2);
}

void TResultView::RepaintCaret() {
    if (!caretDrawn_.isEmpty()) viewport()->update(caretDrawn_.adjusted(-1, -1, 1, 1));
    viewport()->update(CaretRect().adjusted(-1, -1, 1, 1));
}

void TResultView::SetReadOnlyKeepingCaret(bool readOnly) {
    setReadOnly(readOnly);
    // Read-only keeps the caret and keyboard selection, as a text editor's read-only mode does.
    setTextInteractionFlags(readOnly ? Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse
                                     : Qt::TextEditorInteraction);
}

void TResultView::ToggleReadOnly() {
    SetReadOnlyKeepingCaret(!isReadOnly());
}

void TResultView::Clear() {
    model_.Clear();
    clear();
    hasLines_ = false;
}

void TResultView::Append(std::string_view cp932Text) {
    AppendLines({std::string(cp932Text)});
}

void TResultView::AppendLines(const std::vector<std::string>& cp932Texts) {
    const size_t before = model_.LineCount();
    for (const std::string& text : cp932Texts) model_.Append(text);
    const auto& lines = model_.Lines();
    // The new lines stand between the old last line and the closing empty line.
    QStringList shown;
    const size_t first = before == 0 ? 0 : before - 1;
    for (size_t i = first; i + 1 < lines.size(); ++i) shown << Show(lines[i]);
    const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const int firstRow = cursor.blockNumber();
    cursor.insertText(shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QTextBlock block = document()->findBlockByNumber(firstRow);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A line holding a line feed spans several rows; those are saved as typed text.
        const qsizetype rows = shown[i].count(QLatin1Char('\n')) + 1;
        if (rows == 1 && block.text() == shown[i])
            block.setUserData(new OriginalLine(lines[first + i]));
        for (qsizetype r = 0; r < rows; ++r) block = block.next();
    }
    setTextCursor(cursor);  // the caret at the start of the closing empty line
    if (!hasFocus()) {
        horizontalScrollBar()->setValue(h);
        verticalScrollBar()->setValue(v);
    }
}

size_t TResultView::LineCount() const {
    if (!hasLines_ && document()->isEmpty()) return 0;
    return static_cast<size_t>(document()->blockCount());
}

std::vector<std::string> TResultView::Lines() const {
    std::vector<std::string> lines;
    if (LineCount() == 0) return lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // What the user did not change keeps the report's bytes.
        const auto* original = static_cast<const OriginalLine*>(block.userData());
        lines.push_back(sjis::Utf8ToCp932Edited(block.text().toStdString(),
                                                original ? original->Bytes : std::string()));
    }
    TResultLines trimmed;
    trimmed.Assign(std::move(lines));
    return trimmed.Lines();
}

std::string TResultView::SavedBytes() const {
    TResultLines lines;
    lines.Assign(Lines());
    return lines.SavedBytes();
}

void TResultView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
            case Qt::Key_C:
                // With nothing selected the clipboard keeps what it holds.
                if (textCursor().hasSelection()) copy();
                return;
            case Qt::Key_X:
                if (!isReadOnly()) cut();
                return;
            case Qt::Key_V:
                if (!isReadOnly()) paste();
                return;
            case Qt::Key_Z:
                ToggleReadOnly();
                return;
            case Qt::Key_Y:
                return;  // no redo either
            default:
                break;
        }
    }
    if (isReadOnly() && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit LineActivated(textCursor().blockNumber());
        return;
    }
    // Typed text passes the same check as pasted text: a character without a CP932 form would
    // make the report unsavable.
    if (!isReadOnly() && !event->text().isEmpty() && !HasCp932Form(event->text())) {
        if (beep_) beep_();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The word under the pointer is selected as before; the line is told besides, unless the
    // report is being edited.
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && isReadOnly())
        emit LineActivated(cursorForPosition(event->position().toPoint()).blockNumber());
}

void TResultView::inputMethodEvent(QInputMethodEvent* event) {
    if (!isReadOnly() && !event->commitString().isEmpty() && !HasCp932Form(event->commitString())) {
        if (beep_) beep_();
        // The composition ends without its text.
        QInputMethodEvent dropped(QString(), {});
        QPlainTextEdit::inputMethodEvent(&dropped);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

QMenu* TResultView::CreateContextMenu(const QPoint& at) {
    QMenu* menu = createStandardContextMenu(at);
    // The view keeps no undo history: its menu offers no undo or redo.
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QStringLiteral("edit-undo") || name == QStringLiteral("edit-redo"))
            menu->removeAction(action);
    }
    while (!menu->actions().isEmpty() && menu->actions().first()->isSeparator())
        menu->removeAction(menu->actions().first());
    return menu;
}

void TResultView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TResultView::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus()) {
        caretDrawn_ = QRect();
        return;
    }
    caretDrawn_ = CaretRect();
    QPainter painter(viewport());
    painter.fillRect(caretDrawn_, palette().color(QPalette::Text));
}

void TResultView::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    RepaintCaret();
}

void TResultView::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    RepaintCaret();
}

bool TResultView::canInsertFromMimeData(const QMimeData* source) const {
    // Files dropped here belong to the log list, not to the report.
    return !isReadOnly() && source->hasText() && !source->hasUrls();
}

void TResultView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText() || source->hasUrls()) return;
    const QString text = source->text();
    if (!HasCp932Form(text)) {
        if (beep_) beep_();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace app
