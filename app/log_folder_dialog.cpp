#include "app/log_folder_dialog.h"

#include <QCloseEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QWindow>

#include "aircraft/cp932_text.h"
#include "aircraft/texts.h"
#include "app/desktop.h"
#include "app/fonts.h"
#include "app/path_display.h"
#include "app/shown_text.h"

namespace app {

namespace {

QString Text(const std::string& cp932) {
    return QString::fromStdString(aircraft::Cp932ToUtf8Display(cp932));
}

QString Path(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// A path as shown: a name that is not UTF-8 converted from CP932.
QString ShownPath(const std::string& bytes) {
    return QString::fromStdString(PathForDisplay(bytes));
}

QLabel* Sunken(QWidget* parent, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // It shows paths, which may hold anything a name may.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A report list that leaves its rows unchosen when it gets the focus, so that the first Down
// chooses the first row rather than the second.
class ReportListView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void focusInEvent(QFocusEvent* event) override {
        const bool hadCurrent = currentIndex().isValid();
        QTreeWidget::focusInEvent(event);
        if (!hadCurrent && selectedItems().isEmpty()) selectionModel()->clearCurrentIndex();
    }
};

QTreeWidget* ReportList(QWidget* parent, const QRect& geometry, const QStringList& columns,
                        std::initializer_list<int> widths, const QString& hint) {
    auto* list = new ReportListView(parent);
    list->setGeometry(geometry);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    int column = 0;
    for (int width : widths) list->setColumnWidth(column++, width);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFont(FixedFont());
    list->setToolTip(hint);
    return list;
}

// A path in a field too narrow for it: cut in the middle, where the folders are, so that both
// its start and the file's name show.
void ShowPath(QLabel* field, const QString& path) {
    const QFontMetrics metrics = field->fontMetrics();
    // A framed label indents its text by half an 'x'; the other half keeps it off the far edge.
    const int room = field->contentsRect().width() - metrics.horizontalAdvance(QLatin1Char('x'));
    field->setText(metrics.elidedText(path, Qt::ElideMiddle, room));
}

int SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

}  // namespace

LogFolderDialog::LogFolderDialog(TDesktop& desktop, aircraft::TLogFolderBrowser::Environment env,
                                 QWidget* parent)
    : QDialog(parent), desktop_(desktop), browser_(std::move(env)) {
    namespace t = aircraft::text;
    setWindowTitle(Text(t::Caption()));
    setFixedSize(507, 231);
    // No title-bar buttons; a close by the window manager counts as Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(ProportionalFont());

    auto* folderCaption = new QLabel(Text(t::FolderLabel()), this);
    folderCaption->setGeometry(8, 8, 100, 14);
    mainFolderLabel = Sunken(this, QRect(120, 8, 209, 16));
    mainFolderLabel->setToolTip(Text(t::HintMainFolder()));
    browseButton = new QPushButton(Text(t::BrowseButton()), this);
    browseButton->setGeometry(336, 8, 57, 17);
    browseButton->setToolTip(Text(t::HintBrowse()));

    forumList = ReportList(this, QRect(0, 32, 217, 201),
                           {QStringLiteral("GoCommand"), Text(t::ColumnForumName())}, {80, 240},
                           Text(t::HintForums()));
    roomList = ReportList(this, QRect(220, 32, 285, 153),
                          {QStringLiteral("FileName"), Text(t::ColumnRoomName())}, {80, 320},
                          Text(t::HintRooms()));
    chosenFileLabel = Sunken(this, QRect(220, 186, 285, 16));
    chosenFileLabel->setAutoFillBackground(true);
    QPalette white = chosenFileLabel->palette();
    white.setColor(QPalette::Window, Qt::white);
    chosenFileLabel->setPalette(white);

    okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               Text(t::OkButton()), this);
    okButton->setGeometry(360, 204, 65, 25);
    okButton->setToolTip(Text(t::HintOk()));
    cancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   Text(t::HintCancel()), this);
    cancelButton->setGeometry(432, 204, 65, 25);
    cancelButton->setToolTip(Text(t::HintCancel()));
    // Enter presses the focused button (a dialog's buttons are auto-default), and OK elsewhere.
    okButton->setDefault(true);
    ascendingButton = new QRadioButton(Text(t::Ascending()), this);
    ascendingButton->setGeometry(232, 208, 57, 17);
    ascendingButton->setChecked(true);
    descendingButton = new QRadioButton(Text(t::Descending()), this);
    descendingButton->setGeometry(296, 208, 49, 17);

    setTabOrder(browseButton, forumList);
    setTabOrder(forumList, roomList);
    setTabOrder(roomList, okButton);
    setTabOrder(okButton, cancelButton);
    setTabOrder(cancelButton, ascendingButton);
    setTabOrder(ascendingButton, descendingButton);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { OnBrowseClicked(); }); });
    connect(forumList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        const int row = SelectedRow(forumList);
        if (row < 0) return;
        Guarded([this, row] { browser_.ChooseForum(static_cast<size_t>(row)); });
        ShowRooms();
        ShowFields();
    });
    connect(roomList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        const int row = SelectedRow(roomList);
        if (row < 0) return;
        Guarded([this, row] { browser_.ChooseRoom(static_cast<size_t>(row)); });
        ShowFields();
    });
    auto order = [this](bool ascending) {
        // The selected row moves with its room.
        const int row = SelectedRow(roomList);
        const std::string raw = row >= 0 && static_cast<size_t>(row) < browser_.Rooms().size()
                                    ? browser_.Rooms()[static_cast<size_t>(row)].RawName
                                    : std::string();
        Guarded([this, ascending] { browser_.SetAscending(ascending); });
        ShowRooms(raw);
    };
    connect(ascendingButton, &QRadioButton::clicked, this, [order] { order(true); });
    connect(descendingButton, &QRadioButton::clicked, this, [order] { order(false); });
}

void LogFolderDialog::Guarded(const std::function<void()>& action) {
    if (guard_)
        guard_(action);
    else
        action();
}

void LogFolderDialog::ShowForums() {
    filling_ = true;
    forumList->clear();
    for (const aircraft::ForumEntry& forum : browser_.Forums())
        new QTreeWidgetItem(forumList, {Text(forum.GoCommand), Text(forum.ForumName)});
    filling_ = false;
}

void LogFolderDialog::ShowRooms(const std::string& selectRaw) {
    filling_ = true;
    roomList->clear();
    for (const aircraft::RoomEntry& room : browser_.Rooms()) {
        auto* item = new QTreeWidgetItem(roomList, {Text(room.FileName), Text(room.RoomName)});
        // Current as well as selected, so that the arrow keys go on from it.
        if (!selectRaw.empty() && room.RawName == selectRaw) roomList->setCurrentItem(item);
    }
    filling_ = false;
}

void LogFolderDialog::ShowFields() {
    namespace t = aircraft::text;
    // The fields may show a path cut short; their tooltips hold it whole (below the folder's
    // hint).
    const QString folder = ShownPath(browser_.MainFolder());
    ShowPath(mainFolderLabel, folder);
    mainFolderLabel->setToolTip(
        folder.isEmpty() ? Text(t::HintMainFolder())
                         : PlainTip(Text(t::HintMainFolder()) + QLatin1Char('\n') + folder));
    const QString chosen = ShownPath(browser_.ChosenFile());
    ShowPath(chosenFileLabel, chosen);
    chosenFileLabel->setToolTip(PlainTip(chosen));
}

void LogFolderDialog::OnShown() {
    // A failure is shown and ends the opening; the dialog still opens with what was built.
    Guarded([this] { browser_.FormShow(mainWindowFolder_); });
    ShowForums();
    ShowRooms();
    ShowFields();
}

void LogFolderDialog::OnBrowseClicked() {
    QString folder = Path(browser_.MainFolder());
    if (!desktop_.ChooseFolder(this, Text(aircraft::text::BrowseTitle()), folder)) return;
    Guarded([this, &folder] { browser_.Browse(QFile::encodeName(folder).toStdString()); });
    ShowForums();
    ShowRooms();
    ShowFields();
}

void LogFolderDialog::setVisible(bool visible) {
    // A place reckoned from frameGeometry() while the frame is unknown (before the first showing,
    // and whenever the window system has not told it again since) counted no frame, and left
    // the dialog half a frame low and right of where it stands when the frame is known. The frame
    // seen at an earlier showing, else the owner's (drawn by the same window manager), stands in.
    if (visible && !isVisible() && testAttribute(Qt::WA_Moved) && parentWidget() &&
        frameGeometry() == geometry()) {
        QMargins frame = knownFrame_;
        if (frame.isNull()) {
            const QWidget* owner = parentWidget()->window();
            const QRect outer = owner->frameGeometry(), inner = owner->geometry();
            // Its lower edge may be a grip for resizing, which a dialog of a fixed size lacks:
            // the side's width is the better guess there.
            const int side = inner.left() - outer.left();
            frame = QMargins(side, inner.top() - outer.top(), outer.right() - inner.right(), side);
        }
        move(pos() -
             QPoint((frame.left() + frame.right()) / 2, (frame.top() + frame.bottom()) / 2));
    }
    if (!visible && isVisible() && windowHandle()) {
        const QMargins frame = windowHandle()->frameMargins();
        if (!frame.isNull()) knownFrame_ = frame;
    }
    QDialog::setVisible(visible);
}

void LogFolderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OnShown();
}

void LogFolderDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    reject();
}

}  // namespace app
