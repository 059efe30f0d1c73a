#include "app/log_folder_dialog.h"

#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>

#include "aircraft/cp932_text.h"
#include "aircraft/texts.h"
#include "app/desktop.h"
#include "app/fonts.h"

namespace app {

namespace {

QString Text(const std::string& cp932) {
    return QString::fromStdString(aircraft::Cp932ToUtf8Display(cp932));
}

QString Path(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QLabel* Sunken(QWidget* parent, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QTreeWidget* ReportList(QWidget* parent, const QRect& geometry, const QStringList& columns,
                        std::initializer_list<int> widths, const QString& hint) {
    auto* list = new QTreeWidget(parent);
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

int SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

}  // namespace

TForm2::TForm2(TDesktop& desktop, aircraft::TLogFolderBrowser::Environment env, QWidget* parent)
    : QDialog(parent), desktop_(desktop), browser_(std::move(env)) {
    namespace t = aircraft::text;
    setWindowTitle(Text(t::Caption()));
    setFixedSize(507, 231);
    // No title-bar buttons; a close by the window manager counts as Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(ProportionalFont());

    auto* label1 = new QLabel(Text(t::FolderLabel()), this);
    label1->setGeometry(8, 8, 100, 14);
    StaticText1 = Sunken(this, QRect(120, 8, 209, 16));
    StaticText1->setToolTip(Text(t::HintMainFolder()));
    Button1 = new QPushButton(Text(t::BrowseButton()), this);
    Button1->setGeometry(336, 8, 57, 17);
    Button1->setToolTip(Text(t::HintBrowse()));
    Button1->setAutoDefault(false);

    ListView1 = ReportList(this, QRect(0, 32, 217, 201),
                           {QStringLiteral("GoCommand"), Text(t::ColumnForumName())}, {80, 240},
                           Text(t::HintForums()));
    ListView2 = ReportList(this, QRect(220, 32, 285, 153),
                           {QStringLiteral("FileName"), Text(t::ColumnRoomName())}, {80, 320},
                           Text(t::HintRooms()));
    StaticText2 = Sunken(this, QRect(220, 186, 285, 16));
    StaticText2->setAutoFillBackground(true);
    QPalette white = StaticText2->palette();
    white.setColor(QPalette::Window, Qt::white);
    StaticText2->setPalette(white);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setGeometry(360, 204, 65, 25);
    BitBtn1->setToolTip(Text(t::HintOk()));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Text(t::HintCancel()), this);
    BitBtn2->setGeometry(432, 204, 65, 25);
    BitBtn2->setToolTip(Text(t::HintCancel()));
    BitBtn2->setAutoDefault(false);
    BitBtn1->setDefault(true);
    RadioButton1 = new QRadioButton(Text(t::Ascending()), this);
    RadioButton1->setGeometry(232, 208, 57, 17);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(Text(t::Descending()), this);
    RadioButton2->setGeometry(296, 208, 49, 17);

    setTabOrder(Button1, ListView1);
    setTabOrder(ListView1, ListView2);
    setTabOrder(ListView2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        const int row = SelectedRow(ListView1);
        if (row < 0) return;
        Guarded([this, row] { browser_.ChooseForum(static_cast<size_t>(row)); });
        ShowRooms();
        ShowFields();
    });
    connect(ListView2, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        const int row = SelectedRow(ListView2);
        if (row < 0) return;
        Guarded([this, row] { browser_.ChooseRoom(static_cast<size_t>(row)); });
        ShowFields();
    });
    auto order = [this](bool ascending) {
        // The selected row moves with its room.
        const int row = SelectedRow(ListView2);
        const std::string raw = row >= 0 && static_cast<size_t>(row) < browser_.Rooms().size()
                                    ? browser_.Rooms()[static_cast<size_t>(row)].RawName
                                    : std::string();
        Guarded([this, ascending] { browser_.SetAscending(ascending); });
        ShowRooms(raw);
    };
    connect(RadioButton1, &QRadioButton::clicked, this, [order] { order(true); });
    connect(RadioButton2, &QRadioButton::clicked, this, [order] { order(false); });
}

void TForm2::Guarded(const std::function<void()>& action) {
    if (guard_)
        guard_(action);
    else
        action();
}

void TForm2::ShowForums() {
    filling_ = true;
    ListView1->clear();
    for (const aircraft::ForumEntry& forum : browser_.Forums())
        new QTreeWidgetItem(ListView1, {Text(forum.GoCommand), Text(forum.ForumName)});
    filling_ = false;
}

void TForm2::ShowRooms(const std::string& selectRaw) {
    filling_ = true;
    ListView2->clear();
    for (const aircraft::RoomEntry& room : browser_.Rooms()) {
        auto* item = new QTreeWidgetItem(ListView2, {Text(room.FileName), Text(room.RoomName)});
        if (!selectRaw.empty() && room.RawName == selectRaw) item->setSelected(true);
    }
    filling_ = false;
}

void TForm2::ShowFields() {
    StaticText1->setText(Path(browser_.MainFolder()));
    StaticText2->setText(Path(browser_.ChosenFile()));
}

void TForm2::FormShow() {
    // A failure is shown and ends the opening; the dialog still opens with what was built.
    Guarded([this] { browser_.FormShow(mainWindowFolder_); });
    ShowForums();
    ShowRooms();
    ShowFields();
}

void TForm2::Button1Click() {
    QString folder = Path(browser_.MainFolder());
    if (!desktop_.ChooseFolder(this, Text(aircraft::text::BrowseTitle()), folder)) return;
    Guarded([this, &folder] { browser_.Browse(QFile::encodeName(folder).toStdString()); });
    ShowForums();
    ShowRooms();
    ShowFields();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm2::closeEvent(QCloseEvent* event) {
    event->accept();
    reject();
}

}  // namespace app
