// The main window's controls, made once at their places at the least size, its menu, and how
// the window follows its size and the screen's: the fixed layout that TAnchoredLayout grows.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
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

#include "app/anchored_layout.h"
#include "app/app_texts.h"
#include "app/chart_panel.h"
#include "app/fonts.h"
#include "app/log_folder_dialog.h"
#include "app/main_window.h"
#include "app/period_controls.h"
#include "app/period_dialog.h"
#include "app/posts_page.h"
#include "app/result_view.h"
#include "app/save_flow.h"
#include "app/shown_text.h"
#include "app/tally_request.h"
#include "app/words_page.h"
#include "app/work_runner.h"
#include "engine/errors.h"
#include "engine/tally_run.h"
#include "engine/texts.h"
#include "exports/exports.h"
#include "files/refusal.h"
#include "sjis/convert.h"

namespace app {

namespace {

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

}  // namespace

void MainWindow::Connect(QPushButton* button, void (MainWindow::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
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
    listView_ = std::make_unique<TLogListView>(list_, logList);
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
    lowerTabs = new TLowerTabs(client);
    lowerTabs->setGeometry(0, 125, 632, 242);
    // While a run lasts: how far it has read, and a way to stop it, over the lower area.
    runner_ = new TWorkRunner(this, {client, menuBar()}, lowerTabs);
    progressPanel = runner_->panel;
    progressBar = runner_->bar;
    cancelButton = runner_->cancelButton;
    saving_ = std::make_unique<TSaveFlow>(desktop_, this);
    resultView = new TResultView;
    lowerTabs->AddPage(resultView, QStringLiteral("集計結果"), {resultView});
    chartPanel = new TChartPanel;
    lowerTabs->AddPage(chartPanel, QStringLiteral("グラフ"),
                       {chartPanel->chooser, chartPanel->saveButton}, chartPanel->corner);
    connect(chartPanel, &TChartPanel::SaveRequested, this,
            [this] { Guard([this] { OnSaveChartClicked(); }); });
    postsPage = new TPostsPage(desktop_, *runner_, *saving_,
                               [this](const std::function<void()>& action) { Guard(action); });
    lowerTabs->AddPage(postsPage, QStringLiteral("発言"), postsPage->Stops());
    wordsPage =
        new TWordsPage(*runner_, [this](const std::function<void()>& action) { Guard(action); });
    lowerTabs->AddPage(wordsPage, QStringLiteral("ことば"), wordsPage->Stops());
    // The figures lead to their posts: a member's row of the report, a member's bar or name,
    // a period of the activity chart.
    connect(resultView, &TResultView::LineActivated, this,
            [this](int line) { Guard([this, line] { OnReportLineActivated(line); }); });
    connect(chartPanel, &TChartPanel::MemberActivated, this,
            [this](int member) { Guard([this, member] { OpenMemberPosts(member); }); });
    connect(chartPanel, &TChartPanel::PeriodActivated, this,
            [this](int period) { Guard([this, period] { OpenPeriodPosts(period); }); });
    connect(postsPage, &TPostsPage::RunAgainAsked, this, [this] {
        // After the question's box has closed.
        QTimer::singleShot(0, this, [this] { Guard([this] { OnRunClicked(); }); });
    });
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
    std::vector<QWidget*> order{runButton,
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
                                lowerTabs->tabBar()};
    for (QWidget* stop : lowerTabs->Stops()) order.push_back(stop);
    order.insert(order.end(), {saveButton, patternEdit, datesButton, numbersButton, closeButton,
                               patternApplyButton});
    for (size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

    // Growing with the window: the right-hand column keeps to the right edge, the list widens
    // and takes a quarter of the extra height, the rows below it go down with it, and the lower
    // area takes the rest.
    layout_ = std::make_unique<TAnchoredLayout>(QSize(kClientWidth, kClientHeight));
    const auto anchor = [this](QWidget* widget, int anchors) { layout_->Anchor(widget, anchors); };
    using A = TAnchoredLayout::TAnchor;
    for (QWidget* right : {static_cast<QWidget*>(kindGroup), static_cast<QWidget*>(periodGroup),
                           static_cast<QWidget*>(runButton), static_cast<QWidget*>(saveButton),
                           static_cast<QWidget*>(datesButton), static_cast<QWidget*>(numbersButton),
                           static_cast<QWidget*>(closeButton)})
        anchor(right, A::kRight);
    anchor(logList, A::kWiden | A::kTaller);
    for (QWidget* below :
         {static_cast<QWidget*>(logFolderButton), static_cast<QWidget*>(openFileButton),
          static_cast<QWidget*>(patternLabel), static_cast<QWidget*>(dateCaption),
          static_cast<QWidget*>(dateRangeLabel), static_cast<QWidget*>(numberCaption),
          static_cast<QWidget*>(numberRangeLabel)})
        anchor(below, A::kDown);
    anchor(patternEdit, A::kDown | A::kWiden);
    anchor(patternApplyButton, A::kDown | A::kRight);
    anchor(lowerTabs, A::kLower);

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
            listView_->ShowRowMark(row);
        });
    });
    connect(checkAllButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            list_.CheckAll();
            listView_->ShowMarks();
        });
    });
    connect(uncheckAllButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            list_.UncheckAll();
            listView_->ShowMarks();
        });
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            const int row = list_.Selected();
            list_.DeleteSelected();
            listView_->ShowRowDeleted(row);
        });
    });
    connect(sortButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            list_.Sort();
            listView_->ShowList();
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
        const qsizetype cut =
            text.indexOf(QRegularExpression(QStringLiteral("[\r\n\u2029\u2028]")));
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
    excludeArtAction = run->addAction(QStringLiteral("アスキーアートの発言を集計から除外(&A)"));
    excludeArtAction->setCheckable(true);
    excludeArtAction->setToolTip(
        QStringLiteral("次の実行から、記号の多い行が5行続く発言を順位に数えない"));
    run->addSeparator();
    runAction = add(run, QStringLiteral("集計の実行(&E)"), [this] { OnRunClicked(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    QAction* helpAction = add(help, QStringLiteral("ﾍﾙﾌﾟ(&H)"), [this] { OnHelp(); });
    helpAction->setShortcut(Qt::Key_F1);
    add(help, QStringLiteral("About(&A)"), [this] { OnAbout(); });

    // One line under the client area for notes on the logs read, apart from the report.
    readingNoteLabel = new QLabel(this);
    // It names logs, whose names may look like markup.
    readingNoteLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(readingNoteLabel, 1);

    // The client area between the menu bar and the note line: 632 x 367 at first and at least;
    // the window grows and maximises.
    resize(kClientWidth, FrameHeight() + kClientHeight);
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) Relayout();
    return QMainWindow::eventFilter(watched, event);
}

int MainWindow::FrameHeight() const {
    return menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
}

void MainWindow::Relayout() {
    layout_->Apply(centralWidget()->size());
    if (progressPanel->isVisible()) runner_->Place();
}

}  // namespace app
