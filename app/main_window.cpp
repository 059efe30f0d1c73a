#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <iterator>
#include <new>

#include "app/app_texts.h"
#include "app/chart_panel.h"
#include "app/fonts.h"
#include "app/install_paths.h"
#include "app/log_folder_dialog.h"
#include "app/path_display.h"
#include "app/period.h"
#include "app/period_dialog.h"
#include "app/reading_notes.h"
#include "app/result_view.h"
#include "app/run_busy.h"
#include "app/tally_request.h"
#include "engine/errors.h"
#include "engine/tally_run.h"
#include "engine/texts.h"
#include "exports/exports.h"
#include "files/refusal.h"
#include "files/replace_file.h"
#include "sjis/convert.h"

namespace app {

namespace {

QString Show(std::string_view cp932) { return QString::fromStdString(sjis::Cp932ToUtf8(cp932)); }

// A path's bytes as the window shows them.
QString ShowPath(const std::string& path) {
    return QString::fromStdString(PathForDisplay(path));
}

// A dropped file's path as the file system's bytes, taken from the URI's percent-encoding: the
// decoded text would have replaced every byte that is not UTF-8.
QByteArray LocalPathBytes(const QUrl& url) {
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host(QUrl::FullyEncoded);
    if (!host.isEmpty() && host != QStringLiteral("localhost"))
        path.prepend("//" + host.toLatin1());
    return path;
}

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A message whose "%s" stands for a path: the path is shown as the file system names it.
QString ShowWithPath(const std::string& cp932Format, const std::string& path) {
    const size_t at = cp932Format.find("%s");
    if (at == std::string::npos) return Show(cp932Format);
    return Show(cp932Format.substr(0, at)) + ShowPath(path) + Show(cp932Format.substr(at + 2));
}

// A range text in its sunken box: IPAPGothic's digits are wider than the old face's, so the
// font shrinks a little where the whole text would not fit.
void ShowInBox(QLabel* box, const QString& text) {
    QFont font = ProportionalFont();
    const int room = box->contentsRect().width() - 2;
    for (int px = 12; px > 9 && QFontMetrics(font).horizontalAdvance(text) > room; --px)
        font.setPixelSize(px - 1);
    box->setFont(font);
    box->setText(text);
}

// Inside a group box's frame, below its title.
QRect RadioRoom(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QRect inside = box->rect().adjusted(1, 1, -1, -1);
    return QRect(box->contentsRect().left(), label.bottom() + 1, box->contentsRect().width(),
                 inside.bottom() - label.bottom());
}

QDate DateOfText(const std::string& text) {
    const QDate zero(1899, 12, 30);
    return zero.addDays(ParseDay(text));
}

std::string TextOfDate(const QDate& date) {
    return FormatDay(QDate(1899, 12, 30).daysTo(date));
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
    event->acceptProposedAction();
    if (!paths.isEmpty()) emit FilesDropped(paths);
}

MainWindow::MainWindow(TDesktop& desktop, std::string settingsPath, SettingsEnvironment env,
                       aircraft::TLogFolderBrowser::Environment browserEnv, QWidget* parent)
    : QMainWindow(parent),
      desktop_(desktop),
      settingsPath_(std::move(settingsPath)),
      env_(std::move(env)),
      list_(env_.Identify) {
    saveState_.DefaultSuffix = QStringLiteral("TXT");
    chartSaveState_.DefaultSuffix = QStringLiteral("png");
    BuildControls();
    BuildMenu();
    // The two dialogs are made once, hidden: the log folder dialog first, then the period dialog.
    browserEnv.Notify = [this](const std::string& cp932Message) {
        desktop_.Beep();
        ShowSimpleMessage(cp932Message);
    };
    logFolderDialog_ = new LogFolderDialog(desktop_, std::move(browserEnv), this);
    logFolderDialog_->SetErrorHandler([this](std::function<void()> action) { Guard(action); });
    periodDialog_ = new PeriodDialog(this);
    periodDialog_->SetErrorHandler([this](std::function<void()> action) { Guard(action); });
    Guard([this] { LoadStartSettings(); });
    runButton->setFocus();
}

MainWindow::~MainWindow() {
    // The run's thread ends before anything it reports to.
    StopRun();
}

void MainWindow::Connect(QPushButton* button, void (MainWindow::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
}

void MainWindow::BuildControls() {
    setWindowTitle(QStringLiteral("Ｖｅｌｋ  Tarnel"));
    setFont(ProportionalFont());
    auto* client = new QWidget(this);
    client->setMinimumSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    client->installEventFilter(this);
    QStyle* st = style();

    auto button = [client](const QString& caption, const QRect& geometry, const QString& hint) {
        auto* b = new QPushButton(caption, client);
        b->setGeometry(geometry);
        b->setToolTip(hint);
        // Enter presses the focused button, as Space does.
        b->setAutoDefault(true);
        return b;
    };
    uncheckButton = button(QStringLiteral("取消"), QRect(8, 0, 49, 17),
                           QStringLiteral("選択されているﾛｸﾞﾌｧｲﾙのﾁｪｯｸを解除"));
    checkAllButton = button(QStringLiteral("全選択"), QRect(8, 16, 49, 17),
                            QStringLiteral("全てのﾛｸﾞﾌｧｲﾙにﾁｪｯｸ"));
    uncheckAllButton = button(QStringLiteral("全消去"), QRect(8, 32, 49, 17),
                              QStringLiteral("全てのﾛｸﾞﾌｧｲﾙのﾁｪｯｸを解除"));
    deleteButton = button(QStringLiteral("削除"), QRect(8, 48, 49, 17),
                          QStringLiteral("選択されているﾛｸﾞﾌｧｲﾙをﾘｽﾄから削除"));
    sortButton =
        button(QStringLiteral("SORT"), QRect(8, 64, 49, 17), QStringLiteral("ﾛｸﾞﾌｧｲﾙﾘｽﾄをｿｰﾄ"));

    logList = new TLogListWidget(client);
    logList->setGeometry(64, 0, 313, 73);
    logList->setToolTip(QStringLiteral("集計対象ﾛｸﾞﾌｧｲﾙﾘｽﾄ ﾄﾞﾗｯｸﾞ＆ﾄﾞﾛｯﾌﾟでも指定できます"));
    logList->setSelectionMode(QAbstractItemView::SingleSelection);
    logList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Every row is one line of the same height: a change to one row never lays out the others.
    logList->setUniformItemSizes(true);
    // The file names tell logs apart: a long path loses its middle, and its row's tooltip
    // shows it whole. Rows as wide as the list, so a path is cut rather than scrolled to.
    logList->setTextElideMode(Qt::ElideMiddle);
    logList->setItemDelegate(new TListWideRows(logList));
    logList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logList->setAcceptDrops(true);
    logList->setDragDropMode(QAbstractItemView::DropOnly);

    auto radioGroup = [client](const QString& title, const QRect& geometry, const QString& hint,
                               const QStringList& items, QButtonGroup*& buttons) {
        auto* box = new QGroupBox(title, client);
        box->setGeometry(geometry);
        box->setToolTip(hint);
        buttons = new QButtonGroup(box);
        // The rows share the room inside the frame below its title, so no radio meets the
        // title or a line of the frame.
        const QRect room = RadioRoom(box);
        const int rows = static_cast<int>(items.size());
        const int height = room.height() / rows;
        for (int i = 0; i < rows; ++i) {
            auto* radio = new QRadioButton(items[i], box);
            radio->setGeometry(room.left() + 4, room.top() + i * height, room.width() - 4, height);
            buttons->addButton(radio, i);
            // One tab stop per group, its checked button, as a radio group has; the arrow keys
            // still move between the buttons.
            radio->setFocusPolicy(Qt::ClickFocus);
            QObject::connect(radio, &QRadioButton::toggled, radio, [radio](bool checked) {
                radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            });
        }
        return box;
    };
    kindGroup = radioGroup(
        QStringLiteral("種別(&T)"), QRect(384, 0, 161, 49), QStringLiteral("発言集計種別"),
        {QStringLiteral("発言文字数順"), QStringLiteral("発言数順")}, kindButtons);
    periodGroup = radioGroup(
        QStringLiteral("期間集計(&P)"), QRect(384, 56, 161, 65), QStringLiteral("期間集計の指定"),
        {QStringLiteral("しない"), QStringLiteral("日付指定"), QStringLiteral("番号指定")},
        periodButtons);

    runButton =
        button(QStringLiteral("実行(&E)"), QRect(552, 0, 73, 25), QStringLiteral("発言集計の実行"));
    runButton->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    saveButton = button(QStringLiteral("保存(&V)"), QRect(552, 24, 73, 25),
                        QStringLiteral("集計結果を名前を付けてﾌｧｲﾙに保存"));
    saveButton->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    datesButton = button(QStringLiteral("日付(&D)"), QRect(552, 48, 73, 25),
                         QStringLiteral("集計期間の日付を指定"));
    datesButton->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    numbersButton = button(QStringLiteral("番号(&N)"), QRect(552, 72, 73, 25),
                           QStringLiteral("集計期間の発言番号を指定"));
    numbersButton->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    closeButton = button(QStringLiteral("閉じる(&C)"), QRect(552, 96, 73, 25),
                         QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了"));
    closeButton->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    logFolderButton = button(QString(), QRect(8, 82, 49, 21),
                             QStringLiteral("AirCraft 97のﾌｫﾙﾀﾞよりﾛｸﾞﾌｧｲﾙを選択"));
    logFolderButton->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
    openFileButton = button(QString(), QRect(8, 102, 49, 21), QStringLiteral("ﾛｸﾞﾌｧｲﾙを選択"));
    openFileButton->setIcon(st->standardIcon(QStyle::SP_FileIcon));

    patternLabel = new QLabel(QStringLiteral("引用行正規表現(&S)"), client);
    patternLabel->move(64, 84);
    patternLabel->adjustSize();
    patternEdit = new QLineEdit(client);
    patternEdit->setGeometry(168, 80, 161, 20);
    patternEdit->setToolTip(
        QStringLiteral("引用行とみなす正規表現 隣のOKﾎﾞﾀﾝを押すまでは変更は反映されません"));
    patternEdit->setAcceptDrops(false);
    patternLabel->setBuddy(patternEdit);
    patternApplyButton = button(QStringLiteral("OK"), QRect(336, 80, 41, 17),
                                QStringLiteral("新しい引用行の正規表現を設定"));

    auto* dateCaption = new QLabel(QStringLiteral("日付"), client);
    dateCaption->move(60, 106);
    dateCaption->adjustSize();
    auto sunken = [client](const QRect& geometry, const QString& hint) {
        auto* text = new QLabel(client);
        text->setGeometry(geometry);
        text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        text->setToolTip(hint);
        return text;
    };
    dateRangeLabel = sunken(QRect(88, 104, 145, 17), QStringLiteral("日付指定期間集計の範囲"));
    auto* numberCaption = new QLabel(QStringLiteral("番号"), client);
    numberCaption->move(240, 106);
    numberCaption->adjustSize();
    numberRangeLabel = sunken(QRect(272, 104, 105, 17), QStringLiteral("番号指定期間集計の範囲"));

    // The lower area: the report and the charts.
    lowerTabs = new QTabWidget(client);
    lowerTabs->setGeometry(0, 125, 632, 242);
    lowerTabs->setDocumentMode(true);
    // Its tab bar is the tab stop, in the order below; the tab widget itself is none (as a
    // stop of its own, through its proxy, it would stand where it was made).
    lowerTabs->setFocusProxy(nullptr);
    lowerTabs->setFocusPolicy(Qt::NoFocus);
    lowerTabs->tabBar()->setFocusPolicy(Qt::TabFocus);
    resultView = new TResultView;
    lowerTabs->addTab(resultView, QStringLiteral("集計結果"));
    chartPanel = new TChartPanel;
    lowerTabs->addTab(chartPanel, QStringLiteral("グラフ"));
    lowerTabs->setCornerWidget(chartPanel->corner, Qt::TopRightCorner);
    chartPanel->corner->setVisible(false);
    connect(lowerTabs, &QTabWidget::currentChanged, this, [this](int index) {
        chartPanel->corner->setVisible(lowerTabs->widget(index) == chartPanel);
    });
    connect(chartPanel, &TChartPanel::SaveRequested, this,
            [this] { Guard([this] { OnSaveChartClicked(); }); });
    resultView->setFont(FixedFont());
    resultView->setTabStopDistance(8 *
                                   QFontMetricsF(FixedFont()).horizontalAdvance(QLatin1Char(' ')));
    resultView->setAcceptDrops(true);  // text only while editable; files are refused
    // Stored with the view, not shown as a tooltip.
    resultView->setWhatsThis(QStringLiteral("集計結果を表示 Ctrl-ZでReadOnly/編集可を切り替え"));
    resultView->SetBeep([this] { desktop_.Beep(); });

    // Tab order as designed: 実行, the two radio groups, the list, the two image buttons, the
    // five list buttons, the lower area (its tabs, then the view or the chart's chooser and
    // button, whichever shows), 保存, the pattern box, 日付, 番号, 閉じる, OK. Tab enters a
    // radio group at its checked button; the arrow keys move within it.
    QWidget* order[] = {runButton,
                        kindButtons->button(0),
                        kindButtons->button(1),
                        periodButtons->button(0),
                        periodButtons->button(1),
                        periodButtons->button(2),
                        logList,
                        logFolderButton,
                        openFileButton,
                        uncheckButton,
                        checkAllButton,
                        uncheckAllButton,
                        deleteButton,
                        sortButton,
                        lowerTabs->tabBar(),
                        resultView,
                        chartPanel->chooser,
                        chartPanel->saveButton,
                        saveButton,
                        patternEdit,
                        datesButton,
                        numbersButton,
                        closeButton,
                        patternApplyButton};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    // Growing with the window: the right-hand column keeps to the right edge, the list widens
    // and takes a quarter of the extra height, the rows below it go down with it, and the lower
    // area takes the rest.
    const auto anchor = [this](QWidget* widget, int anchors) {
        placements_.push_back({widget, widget->geometry(), anchors});
    };
    for (QWidget* right : {static_cast<QWidget*>(kindGroup), static_cast<QWidget*>(periodGroup),
                           static_cast<QWidget*>(runButton), static_cast<QWidget*>(saveButton),
                           static_cast<QWidget*>(datesButton), static_cast<QWidget*>(numbersButton),
                           static_cast<QWidget*>(closeButton)})
        anchor(right, kRight);
    anchor(logList, kWiden | kTaller);
    for (QWidget* below :
         {static_cast<QWidget*>(logFolderButton), static_cast<QWidget*>(openFileButton),
          static_cast<QWidget*>(patternLabel), static_cast<QWidget*>(dateCaption),
          static_cast<QWidget*>(dateRangeLabel), static_cast<QWidget*>(numberCaption),
          static_cast<QWidget*>(numberRangeLabel)})
        anchor(below, kDown);
    anchor(patternEdit, kDown | kWiden);
    anchor(patternApplyButton, kDown | kRight);
    anchor(lowerTabs, kLower);

    // While a run lasts: how far it has read, and a way to stop it. A child of the window, not
    // of the client area, so that greying the controls leaves it alone.
    progressPanel = new QFrame(this);
    progressPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    progressPanel->setAutoFillBackground(true);
    auto* progressRow = new QHBoxLayout(progressPanel);
    progressRow->setContentsMargins(10, 8, 10, 8);
    progressBar = new QProgressBar(progressPanel);
    progressBar->setRange(0, kProgressSteps);
    progressBar->setMinimumWidth(280);
    cancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), progressPanel);
    cancelButton->setAutoDefault(false);
    // A click stops the run without moving the focus, which goes back where it was afterwards.
    cancelButton->setFocusPolicy(Qt::NoFocus);
    progressRow->addWidget(progressBar);
    progressRow->addWidget(cancelButton);
    progressPanel->hide();
    connect(cancelButton, &QPushButton::clicked, this, [this] { CancelRun(); });
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });

    Connect(logFolderButton, &MainWindow::OnLogFolderClicked);
    Connect(runButton, &MainWindow::OnRunClicked);
    Connect(saveButton, &MainWindow::OnSaveClicked);
    Connect(datesButton, &MainWindow::OnDatesClicked);
    Connect(numbersButton, &MainWindow::OnNumbersClicked);
    Connect(openFileButton, &MainWindow::OnOpenFileClicked);
    Connect(patternApplyButton, &MainWindow::OnPatternApplyClicked);
    connect(patternEdit, &QLineEdit::returnPressed, this,
            [this] { Guard([this] { OnPatternApplyClicked(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Each list button updates only the rows it changed; the list stays scrolled where it was.
    connect(uncheckButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            const int row = list_.Selected();
            list_.UncheckSelected();
            ShowRowMark(row);
        });
    });
    connect(checkAllButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            list_.CheckAll();
            ShowMarks();
        });
    });
    connect(uncheckAllButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            list_.UncheckAll();
            ShowMarks();
        });
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            const int row = list_.Selected();
            list_.DeleteSelected();
            ShowRowDeleted(row);
        });
    });
    connect(sortButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            list_.Sort();
            ShowList();
        });
    });
    connect(logList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        Guard([this, item] {
            list_.SetChecked(logList->row(item), item->checkState() == Qt::Checked);
        });
    });
    connect(logList, &QListWidget::currentRowChanged, this, [this](int row) { list_.Select(row); });
    connect(logList, &TLogListWidget::FilesDropped, this, [this](const QList<QByteArray>& paths) {
        Guard([this, &paths] { OnFilesDropped(paths); });
    });
    // The pattern is one line: of pasted text only the first line stays.
    connect(patternEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[\r\n\u2029\u2028]")));
        if (cut >= 0) patternEdit->setText(text.left(cut));
    });
}

void MainWindow::BuildMenu() {
    menuBar()->setNativeMenuBar(false);
    auto add = [this](QMenu* menu, const QString& caption, const std::function<void()>& handler) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, [this, handler] { Guard(handler); });
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    logFolderAction = add(file, QStringLiteral("AirCraft 97ﾌｫﾙﾀﾞからﾌｧｲﾙを選択(&A)"),
                          [this] { OnLogFolderClicked(); });
    add(file, QStringLiteral("ﾌｧｲﾙ名を指定してﾌｧｲﾙを選択(&F)"), [this] { OnOpenFileClicked(); });
    file->addSeparator();
    add(file, QStringLiteral("集計結果を名前を付けて保存(&S)"), [this] { OnSaveClicked(); });
    file->addSeparator();
    add(file, QStringLiteral("終了(&X)"), [this] { close(); });
    QMenu* run = menuBar()->addMenu(QStringLiteral("実行(&R)"));
    add(run, QStringLiteral("期間集計日付の設定(&D)"), [this] { OnDatesClicked(); });
    add(run, QStringLiteral("期間集計番号の設定(&N)"), [this] { OnNumbersClicked(); });
    run->addSeparator();
    runAction = add(run, QStringLiteral("集計の実行(&E)"), [this] { OnRunClicked(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    QAction* helpAction = add(help, QStringLiteral("ﾍﾙﾌﾟ(&H)"), [this] { OnHelp(); });
    helpAction->setShortcut(Qt::Key_F1);
    add(help, QStringLiteral("About(&A)"), [this] { OnAbout(); });

    // One line under the client area for notes on the logs read, apart from the report.
    readingNoteLabel = new QLabel(this);
    statusBar()->addWidget(readingNoteLabel, 1);

    // The client area between the menu bar and the note line: 632 x 367 at first and at least;
    // the window grows and maximises.
    resize(kClientWidth, FrameHeight() + kClientHeight);
}

void MainWindow::LoadStartSettings() {
    const MainSettings loaded = LoadSettings(settingsPath_, env_);
    int32_t top = loaded.WindowTop, left = loaded.WindowLeft;
    int32_t clientWidth = loaded.WindowWidth, clientHeight = loaded.WindowHeight;
    const QRect screen = desktop_.ScreenGeometry();
    // The frame's own size, where the platform knows it before the window shows.
    const QSize frame = frameGeometry().size() - geometry().size();
    CorrectWindowSize(clientWidth, clientHeight, kClientWidth, kClientHeight, screen.width(),
                      screen.height(), frame.width(), FrameHeight() + frame.height());
    resize(clientWidth, FrameHeight() + clientHeight);
    CorrectWindowPosition(top, left, screen.width(), screen.height(), width());
    move(left, top);
    FitToScreen();
    settings_.AirCraftFolder = loaded.AirCraftFolder;
    for (const std::string& path : loaded.LogFiles) list_.AddLogFile(path);
    ShowList();
    patternEdit->setText(Show(loaded.QuotePattern));
    const std::string rejected = pattern_.Load(loaded.QuotePattern);
    if (!rejected.empty()) {
        // The stored pattern is refused: say why, then go on with the default in force.
        ShowFailure(EVelkError(rejected));
        patternEdit->setText(Show(pattern_.QuotePattern()));
    }
    settings_.DateFrom = loaded.DateFrom;
    settings_.DateTo = loaded.DateTo;
    settings_.NumberFrom = loaded.NumberFrom;
    settings_.NumberTo = loaded.NumberTo;
    ShowRangeTexts(false, false);
    kindButtons->button(0)->setChecked(true);
    periodButtons->button(0)->setChecked(true);
}

void MainWindow::ShowRangeTexts(bool dateSpaced, bool numberSpaced) {
    ShowInBox(dateRangeLabel,
              Show(DateRangeText(settings_.DateFrom, settings_.DateTo, dateSpaced)));
    ShowInBox(numberRangeLabel,
              Show(NumberRangeText(settings_.NumberFrom, settings_.NumberTo, numberSpaced)));
}

namespace {

QListWidgetItem* NewRow(const LogFileEntry& entry) {
    auto* item = new QListWidgetItem(ShowPath(entry.Path));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

Qt::CheckState Mark(const LogFileEntry& entry) {
    return entry.Checked ? Qt::Checked : Qt::Unchecked;
}

}  // namespace

// The rows follow the list model; each change touches only its own rows, so the list keeps
// its scroll position and a list of any length is updated in time proportional to the change.
void MainWindow::ShowList() {
    const QSignalBlocker block(logList);
    const std::vector<LogFileEntry>& entries = list_.Entries();
    const int count = static_cast<int>(entries.size());
    while (logList->count() > count) delete logList->takeItem(logList->count() - 1);
    for (int row = 0; row < count; ++row) {
        const LogFileEntry& entry = entries[static_cast<size_t>(row)];
        if (row >= logList->count()) {
            logList->addItem(NewRow(entry));
            ShowReadingTip(logList->item(row), entry.Path);
            continue;
        }
        QListWidgetItem* item = logList->item(row);
        const QString text = ShowPath(entry.Path);
        if (item->text() != text) {
            item->setText(text);
            ShowReadingTip(item, entry.Path);
        }
        if (item->checkState() != Mark(entry)) item->setCheckState(Mark(entry));
    }
    ShowSelection();
}

void MainWindow::ShowAppended(int firstNew) {
    const std::vector<LogFileEntry>& entries = list_.Entries();
    if (firstNew >= static_cast<int>(entries.size())) return;
    {
        const QSignalBlocker block(logList);
        for (size_t i = static_cast<size_t>(firstNew); i < entries.size(); ++i) {
            logList->addItem(NewRow(entries[i]));
            ShowReadingTip(logList->item(logList->count() - 1), entries[i].Path);
        }
    }
    // The new rows come into view, the first of them rather than the last.
    logList->scrollToItem(logList->item(logList->count() - 1));
    logList->scrollToItem(logList->item(firstNew));
}

int MainWindow::ShowMarks() {
    const QSignalBlocker block(logList);
    const std::vector<LogFileEntry>& entries = list_.Entries();
    int first = -1;
    for (int row = 0; row < logList->count() && row < static_cast<int>(entries.size()); ++row) {
        QListWidgetItem* item = logList->item(row);
        const Qt::CheckState mark = Mark(entries[static_cast<size_t>(row)]);
        if (item->checkState() == mark) continue;
        item->setCheckState(mark);
        if (first < 0) first = row;
    }
    return first;
}

void MainWindow::ShowRowMark(int row) {
    if (row < 0 || row >= logList->count() || row >= list_.Count()) return;
    {
        const QSignalBlocker block(logList);
        logList->item(row)->setCheckState(Mark(list_.Entries()[static_cast<size_t>(row)]));
    }
    logList->scrollToItem(logList->item(row));
}

void MainWindow::ShowRowDeleted(int row) {
    if (row < 0 || row >= logList->count()) return;
    const QSignalBlocker block(logList);
    delete logList->takeItem(row);
    ShowSelection();
}

void MainWindow::ShowSelection() {
    const QSignalBlocker block(logList);
    const int row = list_.Selected();
    if (row >= 0) {
        logList->setCurrentRow(row);
    } else {
        logList->setCurrentItem(nullptr);
        logList->clearSelection();
    }
}

void MainWindow::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        ShowFailure(error);
    } catch (...) {
        ShowFailure(std::runtime_error("unknown failure"));
    }
}

void MainWindow::ShowFailure(const std::exception& error) {
    QString message;
    if (const auto* file = dynamic_cast<const engine::TPathInMessage*>(&error)) {
        const bool dot = text::WithClosingDot(file->Format).size() > file->Format.size();
        message = ShowWithPath(file->Format, file->Path) + (dot ? QStringLiteral(".") : QString());
        if (!file->DetailFormat.empty())
            message += QLatin1Char('\n') + ShowWithPath(file->DetailFormat, file->DetailPath);
    } else if (const auto* velk = dynamic_cast<const EVelkError*>(&error)) {
        message = Show(text::WithClosingDot(velk->Message()));
    } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        message = QStringLiteral("メモリが足りません.");
    } else {
        message = QString::fromLocal8Bit(error.what());
    }
    try {
        desktop_.ShowMessage(this, message, TDesktop::Icon::Error);
    } catch (...) {
    }
}

void MainWindow::NoteSettingsPassedOver(const files::Blocker& passedOver) {
    const std::string first = files::BlockerFormat(passedOver);
    if (first.empty()) return;
    const QString text = ShowWithPath(first, passedOver.Path) + QLatin1Char('\n') +
                         (settingsPath_.empty() ? Show(text::PassedOverNotKept())
                                                : ShowWithPath(text::PassedOverKeptIn(), settingsPath_));
    QTimer::singleShot(0, this, [this, text] {
        desktop_.ShowMessage(this, text, TDesktop::Icon::Information);
    });
}

void MainWindow::ShowSimpleMessage(const std::string& cp932Text) {
    QString text = Show(cp932Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    desktop_.ShowMessage(this, text, TDesktop::Icon::Information);
}

void MainWindow::OnLogFolderClicked() {
    logFolderDialog_->SetMainWindowFolder(settings_.AirCraftFolder);
    CenterDialog(logFolderDialog_);
    if (logFolderDialog_->exec() != QDialog::Accepted) return;
    // Only an existing folder is taken over, and the chosen log only with it.
    const aircraft::TLogFolderBrowser::OkResult chosen = logFolderDialog_->Browser().Ok();
    if (chosen.MainFolder.empty()) return;
    settings_.AirCraftFolder = chosen.MainFolder;
    if (!chosen.LogFile.empty()) {
        const int count = list_.Count();
        list_.AddLogFile(chosen.LogFile);
        ShowAppended(count);
    }
}

void MainWindow::OnRunClicked() {
    if (job_) return;
    if (list_.CheckedPaths().empty()) {
        desktop_.Beep();
        ShowSimpleMessage(engine::text::NothingChecked());
        return;
    }
    // The focus at 実行 decides how the report is shown: the caret's line in view when the view
    // had it, the report's top otherwise.
    runViewFocused_ = resultView->hasFocus();
    busy_ = std::make_unique<TRunBusy>(
        this, std::vector<QWidget*>{centralWidget(), menuBar()}, greyAfter_, progressPanel,
        [this] { CancelRun(); },
        [this] {
            PlaceProgress();
            ShowProgress();
            progressTimer_->start();
        });
    resultView->Clear();
    resultView->repaint();
    lastResult_.reset();
    chartPanel->Clear();
    readingNoteLabel->clear();
    readingNoteLabel->setToolTip(QString());
    const engine::TallyRequest request = BuildTallyRequest(
        list_, kindButtons->checkedId(), periodButtons->checkedId(), settings_, pattern_.Matcher());
    // The job's end is heard on this thread, after this handler has returned.
    try {
        // The pattern in force as compiled here, unless a test gave a matcher of its own.
        TTallyJob::TMatcherFactory matcher =
            runMatcher_ ? runMatcher_ : TTallyJob::CompiledPattern(pattern_.Compiled());
        job_ = std::make_unique<TTallyJob>(request, pattern_.QuotePattern(), matcher, [this] {
            QMetaObject::invokeMethod(
                this, [this] { OnRunFinished(); }, Qt::QueuedConnection);
        });
    } catch (...) {
        busy_.reset();  // no thread to be had: the window is given back at once
        throw;
    }
}

void MainWindow::CancelRun() {
    if (job_) job_->Cancel();
}

void MainWindow::ShowProgress() {
    if (!job_) return;
    const uint64_t total = job_->BytesTotal(), read = std::min(job_->BytesRead(), total);
    if (total == 0) {
        progressBar->setRange(0, 0);  // nothing to measure by: a busy bar
        return;
    }
    progressBar->setRange(0, kProgressSteps);
    progressBar->setValue(static_cast<int>(read * kProgressSteps / total));
}

void MainWindow::PlaceProgress() {
    const QSize size = progressPanel->sizeHint();
    const QRect area(lowerTabs->mapTo(this, QPoint(0, 0)), lowerTabs->size());
    progressPanel->setGeometry(
        QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void MainWindow::OnRunFinished() {
    if (!job_ || !job_->Finished()) return;
    TTallyJob::TOutcome outcome = job_->TakeOutcome();
    job_.reset();
    progressTimer_->stop();
    if (outcome.End == TTallyJob::TEnd::Done) {
        resultView->AppendLines(outcome.Report);
        if (runViewFocused_) {
            resultView->ensureCursorVisible();
        } else {
            resultView->verticalScrollBar()->setValue(0);
            resultView->horizontalScrollBar()->setValue(0);
        }
        ShowReadings(outcome.Result.Request.CheckedFiles, outcome.Result.Reads);
        lastResult_ = std::make_unique<engine::TTallyResult>(std::move(outcome.Result));
        chartPanel->SetData(std::move(outcome.Charts));
    }
    // Said where the report's notes stand, so an empty view does not pass for an empty log.
    if (outcome.End == TTallyJob::TEnd::Cancelled)
        readingNoteLabel->setText(Show(text::RunCancelled()));
    // The controls come back before a failure is said, as the run's own end.
    busy_.reset();
    if (outcome.End == TTallyJob::TEnd::Failed)
        Guard([&outcome] { std::rethrow_exception(outcome.Failure); });
    emit RunFinished();
}

void MainWindow::StopRun() {
    if (!job_) return;
    job_->Cancel();
    job_.reset();  // waits for the thread; the outcome goes with it
    progressTimer_->stop();
    busy_.reset();
    emit RunFinished();
}

namespace {

// The report's save types: the view as text under the first four, the last run's result in one
// of the export formats under the rest.
constexpr int kFirstExportType = 4;
constexpr exports::TExportFormat kExportTypes[] = {
    exports::TExportFormat::Csv, exports::TExportFormat::Json, exports::TExportFormat::Html};

QString SuffixOf(exports::TExportFormat format) {
    return QString::fromLatin1(exports::FormatSuffix(format).substr(1));
}

}  // namespace

void MainWindow::ShowReadings(const std::vector<std::string>& paths,
                              const std::vector<engine::TLogReading>& reads) {
    QStringList notes;
    for (size_t i = 0; i < paths.size() && i < reads.size(); ++i) {
        readingTips_[paths[i]] = Show(ReadingTip(reads[i]));
        const std::string note = ReadingNote(reads[i]);
        if (!note.empty())
            notes << ShowPath(paths[i]).section(QLatin1Char('/'), -1) + QStringLiteral(": ") +
                         Show(note);
    }
    readingNoteLabel->setText(notes.join(QStringLiteral("  ")));
    readingNoteLabel->setToolTip(notes.join(QLatin1Char('\n')));
    const std::vector<LogFileEntry>& entries = list_.Entries();
    for (int row = 0; row < logList->count() && row < static_cast<int>(entries.size()); ++row)
        ShowReadingTip(logList->item(row), entries[static_cast<size_t>(row)].Path);
}

void MainWindow::ShowReadingTip(QListWidgetItem* item, const std::string& path) const {
    const auto tip = readingTips_.find(path);
    item->setToolTip(tip != readingTips_.end() ? ShowPath(path) + QLatin1Char('\n') + tip->second
                                               : ShowPath(path));
}

void MainWindow::OnSaveClicked() {
    if (resultView->LineCount() == 0) return;
    const FileDialogRequest request{
        QStringLiteral("名前を付けて集計結果を保存"),
        // A mask's extension is what the dialog puts on a name shown in its box when the type
        // changes, the default suffix what it adds to a bare name: the same letters for both.
        {QStringLiteral("Textﾌｧｲﾙ(*.TXT) (*.TXT)"), QStringLiteral("Logﾌｧｲﾙ(*.LOG) (*.LOG)"),
         QStringLiteral("Lstﾌｧｲﾙ(*.LST) (*.LST)"), QStringLiteral("全てのﾌｧｲﾙ(*.*) (*)"),
         QStringLiteral("CSVﾌｧｲﾙ(*.CSV) (*.csv)"), QStringLiteral("JSONﾌｧｲﾙ(*.JSON) (*.json)"),
         QStringLiteral("HTMLﾌｧｲﾙ(*.HTML) (*.html)")},
        true,
        {QStringLiteral("TXT"), QStringLiteral("LOG"), QStringLiteral("LST"), QString(),
         SuffixOf(kExportTypes[0]), SuffixOf(kExportTypes[1]), SuffixOf(kExportTypes[2])},
        // A page made to be shared names the logs without the user's folders unless asked.
        QStringLiteral("HTML にログのフルパスを載せる(&P)"),
        kFirstExportType + 2};
    if (!desktop_.ChooseFile(this, request, saveState_)) return;
    // An offered type's extension typed with the name decides, whatever type was shown; the
    // dialog opens on that type next time.
    saveState_.FilterIndex = SaveTypeOfName(request, saveState_.FilePath, saveState_.FilterIndex);
    saveState_.DefaultSuffix = SaveTypeSuffix(request, saveState_.FilterIndex);
    const int exportType = saveState_.FilterIndex - kFirstExportType;
    const bool asExport = exportType >= 0 && exportType < static_cast<int>(std::size(kExportTypes));
    if (asExport && !lastResult_) {
        // Only a hand-typed view has lines without a run behind them.
        desktop_.Beep();
        ShowSimpleMessage(text::NoRunResult());
        return;
    }
    const std::string path = PathBytes(saveState_.FilePath);
    // Read-only, not a regular file, another user's, or reached through another user's link:
    // refused before any question.
    files::Blocker blocker;
    if (!files::MayReplace(path, &blocker))
        throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
    if (QFileInfo::exists(saveState_.FilePath)) {
        // The filter "*.log" puts the source logs one click away: replace only when asked.
        const QString question =
            QStringLiteral("%1 は既にあります。\n置き換えますか?").arg(saveState_.FilePath);
        if (!desktop_.Ask(this, question)) return;
    }
    // Text types save the view as it stands, hand edits included; the export formats the run.
    const std::string bytes =
        asExport
            ? exports::ExportBytes(
                  *lastResult_, kExportTypes[exportType], exports::TCsvEncoding::Utf8Bom,
                  saveState_.OptionChecked ? exports::TLogPaths::Full : exports::TLogPaths::Names)
                                  : resultView->SavedBytes();
    if (!files::WriteFileReplacing(path, bytes, &blocker))
        throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
}

void MainWindow::OnSaveChartClicked() {
    if (!chartPanel->HasData() || ChartIsEmpty(chartPanel->Data(), chartPanel->Shown())) return;
    const FileDialogRequest request{
        QStringLiteral("グラフを保存"),
        {QStringLiteral("PNGﾌｧｲﾙ(*.PNG) (*.png)"), QStringLiteral("SVGﾌｧｲﾙ(*.SVG) (*.svg)")},
        true,
        {QStringLiteral("png"), QStringLiteral("svg")}};
    if (!desktop_.ChooseFile(this, request, chartSaveState_)) return;
    chartSaveState_.FilterIndex =
        SaveTypeOfName(request, chartSaveState_.FilePath, chartSaveState_.FilterIndex);
    chartSaveState_.DefaultSuffix = SaveTypeSuffix(request, chartSaveState_.FilterIndex);
    const std::string path = PathBytes(chartSaveState_.FilePath);
    files::Blocker blocker;
    if (!files::MayReplace(path, &blocker))
        throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
    if (QFileInfo::exists(chartSaveState_.FilePath)) {
        const QString question =
            QStringLiteral("%1 は既にあります。\n置き換えますか?").arg(chartSaveState_.FilePath);
        if (!desktop_.Ask(this, question)) return;
    }
    const TPictureFormat format =
        chartSaveState_.FilterIndex == 1 ? TPictureFormat::Svg : TPictureFormat::Png;
    const QByteArray bytes = ChartPicture(chartPanel->Data(), chartPanel->Shown(), format);
    if (!files::WriteFileReplacing(path, bytes.toStdString(), &blocker))
        throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
}

void MainWindow::CenterDialog(QWidget* dialog) const {
    const QRect outer = frameGeometry();
    const QRect inner = dialog->frameGeometry();
    dialog->move(outer.left() + (outer.width() - inner.width()) / 2,
                 outer.top() + (outer.height() - inner.height()) / 2);
}

void MainWindow::DatesInForce(QDate& from, QDate& to) {
    from = QDate(1987, 4, 1);
    to = DateOfText(desktop_.Today());
    // An unreadable stored text keeps the default here; opening for dates says so.
    try {
        if (!settings_.DateFrom.empty()) from = DateOfText(settings_.DateFrom);
    } catch (const std::exception&) {
    }
    try {
        if (!settings_.DateTo.empty()) to = DateOfText(settings_.DateTo);
    } catch (const std::exception&) {
    }
}

void MainWindow::OnDatesClicked() {
    QDate from, to;
    // A stored text that is not a date is said once; the dialog then opens with the default.
    try {
        from = settings_.DateFrom.empty() ? QDate(1987, 4, 1) : DateOfText(settings_.DateFrom);
    } catch (const std::exception& error) {
        ShowFailure(error);
        from = QDate(1987, 4, 1);
    }
    try {
        to = settings_.DateTo.empty() ? DateOfText(desktop_.Today()) : DateOfText(settings_.DateTo);
    } catch (const std::exception& error) {
        ShowFailure(error);
        to = DateOfText(desktop_.Today());
    }
    periodDialog_->SetDateMode(true);
    periodDialog_->SetDates(from, to);
    // The greyed number fields show the numbers in force, not what an earlier opening left.
    periodDialog_->SetNumbers(settings_.NumberFrom, settings_.NumberTo);
    CenterDialog(periodDialog_);
    if (periodDialog_->exec() != QDialog::Accepted) return;
    settings_.DateFrom = TextOfDate(periodDialog_->DateFrom());
    settings_.DateTo = TextOfDate(periodDialog_->DateTo());
    ShowInBox(dateRangeLabel, Show(DateRangeText(settings_.DateFrom, settings_.DateTo, true)));
}

void MainWindow::OnNumbersClicked() {
    periodDialog_->SetDateMode(false);
    periodDialog_->SetNumbers(settings_.NumberFrom, settings_.NumberTo);
    // The greyed date fields show the dates in force, as opening for dates would.
    QDate dateFrom, dateTo;
    DatesInForce(dateFrom, dateTo);
    periodDialog_->SetDates(dateFrom, dateTo);
    CenterDialog(periodDialog_);
    if (periodDialog_->exec() != QDialog::Accepted) return;
    std::string from = periodDialog_->NumberFrom(), to = periodDialog_->NumberTo();
    ApplyNumberRange(from, to);
    settings_.NumberFrom = from;
    settings_.NumberTo = to;
    ShowInBox(numberRangeLabel, Show(NumberRangeText(from, to, true)));
}

void MainWindow::OnOpenFileClicked() {
    const FileDialogRequest request{
        QStringLiteral("ﾛｸﾞﾌｧｲﾙの選択"),
        {QStringLiteral("ﾛｸﾞﾌｧｲﾙ(*.LOG) (*.LOG)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.TXT) (*.TXT)"),
         QStringLiteral("AirCraft97 ﾛｸﾞﾌｧｲﾙ (MES_??.Log AR_*.LOG)"),
         QStringLiteral("NifTerm ﾛｸﾞﾌｧｲﾙ (Room??.TXT OR*.TXT)"),
         QStringLiteral("全てのﾌｧｲﾙ(*.*) (*)")},
        false,
        {}};
    if (!desktop_.ChooseFile(this, request, openState_)) return;
    const int count = list_.Count();
    list_.AddLogFile(PathBytes(QFileInfo(openState_.FilePath).absoluteFilePath()));
    ShowAppended(count);
}

void MainWindow::OnPatternApplyClicked() {
    bool accepted = false;
    try {
        // The shown pattern keeps its bytes where the user did not change it.
        accepted = pattern_.Apply(
            sjis::Utf8ToCp932Edited(patternEdit->text().toStdString(), pattern_.QuotePattern()));
    } catch (const sjis::EConvertError&) {
        accepted = false;  // a character without a CP932 form: not a pattern of ours
    }
    if (accepted) return;
    desktop_.Beep();
    ShowSimpleMessage(text::BadPattern());
    patternEdit->setText(Show(pattern_.QuotePattern()));
}

void MainWindow::OnHelp() {
    const std::string exeFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    const QString path = QFile::decodeName(
        QByteArray::fromStdString(HelpTextPath(exeFolder, IsInstalledBinFolder(exeFolder))));
    if (!QFileInfo::exists(path)) return;
    // Nothing to show it with is said; the missing file itself stays silent.
    desktop_.OpenWithViewer(this, path, [this, path](bool shown) {
        if (!shown)
            desktop_.ShowMessage(this, ShowWithPath(text::NoHelpViewer(), PathBytes(path)),
                                 TDesktop::Icon::Information);
    });
}

void MainWindow::OnAbout() {
    ShowSimpleMessage(text::AboutText());
}

void MainWindow::OnFilesDropped(const QList<QByteArray>& paths) {
    const int count = list_.Count();
    for (const QByteArray& path : paths) list_.AddLogFile(path.toStdString());
    ShowAppended(count);
}

void MainWindow::OnPathsGiven(const QList<QByteArray>& paths) {
    const int count = list_.Count();
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<size_t>(paths.size()));
    for (const QByteArray& path : paths) bytes.push_back(path.toStdString());
    list_.AddChecked(bytes);
    const int changed = ShowMarks();
    if (list_.Count() > count)
        ShowAppended(count);
    else if (changed >= 0)
        logList->scrollToItem(logList->item(changed));
}

void MainWindow::SaveOnClose() {
    if (saved_) return;
    saved_ = true;
    if (settingsPath_.empty()) return;
    MainSettings out = settings_;
    out.WindowTop = pos().y();
    out.WindowLeft = pos().x();
    out.WindowWidth = centralWidget()->width();
    out.WindowHeight = centralWidget()->height();
    if ((isMaximized() || isFullScreen()) && normalGeometry().isValid()) {
        // Where the window goes back to: its frame's place and the client area then.
        const QRect normal = normalGeometry();
        const QPoint frame = normalFrame_.value_or(geometry().topLeft() - pos());
        out.WindowTop = normal.top() - frame.y();
        out.WindowLeft = normal.left() - frame.x();
        out.WindowWidth = normal.width();
        out.WindowHeight = normal.height() - FrameHeight();
    }
    out.LogFiles = list_.FirstTen();
    out.QuotePattern = pattern_.QuotePattern();
    SaveSettings(settingsPath_, out);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    NoteNormalFrame();
    if (fontChecked_) return;
    fontChecked_ = true;
    // Said once, over the shown window: without the face the report's columns do not line up.
    QTimer::singleShot(0, this, [this] {
        if (!desktop_.HasReportFont()) ShowSimpleMessage(text::ReportFontMissing());
    });
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    NoteNormalFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    NoteNormalFrame();
}

void MainWindow::NoteNormalFrame() {
    if (!isVisible() || windowState() != Qt::WindowNoState) return;
    const QPoint frame = geometry().topLeft() - pos();
    if (normalFrame_ == frame) return;
    normalFrame_ = frame;
    // The window manager's frame is known only now: a size fitted without it may reach past
    // the screen.
    QTimer::singleShot(0, this, [this] {
        if (windowState() == Qt::WindowNoState) FitToScreen();
    });
}

void MainWindow::FitToScreen() {
    const QRect area = desktop_.ScreenGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize least(kClientWidth, kClientHeight + FrameHeight());
    const QSize fitted = size().boundedTo(area.size() - frame).expandedTo(least);
    if (fitted != size()) resize(fitted);
    const QRect outer = frameGeometry();
    QPoint at = outer.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    if (at != outer.topLeft()) move(at);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run still going is stopped and waited for; its outcome goes with it.
    StopRun();
    Guard([this] { SaveOnClose(); });
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) Relayout();
    return QMainWindow::eventFilter(watched, event);
}

int MainWindow::FrameHeight() const {
    return menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
}

void MainWindow::Relayout() {
    const QSize size = centralWidget()->size();
    const int dx = std::max(0, size.width() - kClientWidth);
    const int extra = std::max(0, size.height() - kClientHeight);
    const int dy = extra / 4;
    for (const TPlacement& p : placements_) {
        QRect r = p.base;
        if (p.anchors & kRight) r.translate(dx, 0);
        if (p.anchors & kWiden) r.setWidth(r.width() + dx);
        if (p.anchors & kDown) r.translate(0, dy);
        if (p.anchors & kTaller) r.setHeight(r.height() + dy);
        if (p.anchors & kLower)
            r.setRect(r.x(), r.y() + dy, r.width() + dx, r.height() + extra - dy);
        p.widget->setGeometry(r);
    }
    if (progressPanel->isVisible()) PlaceProgress();
}

void MainWindow::SetRunMatcher(TTallyJob::TMatcherFactory factory) {
    runMatcher_ = std::move(factory);
}

}  // namespace app
