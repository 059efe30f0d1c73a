#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <iterator>
#include <new>

#include "app/app_texts.h"
#include "app/fonts.h"
#include "app/log_folder_dialog.h"
#include "app/period.h"
#include "app/period_dialog.h"
#include "app/result_view.h"
#include "app/safe_write.h"
#include "app/tally_request.h"
#include "engine/errors.h"
#include "engine/tally_run.h"
#include "engine/texts.h"
#include "sjis/convert.h"

namespace app {

namespace {

QString Show(std::string_view cp932) { return QString::fromStdString(sjis::Cp932ToUtf8(cp932)); }

// A path's bytes as the window shows them.
QString ShowPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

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

QDate DateOfText(const std::string& text) {
    const QDate zero(1899, 12, 30);
    return zero.addDays(ParseDay(text));
}

std::string TextOfDate(const QDate& date) {
    return FormatDay(QDate(1899, 12, 30).daysTo(date));
}

}  // namespace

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
        if (url.isLocalFile()) paths.append(QFile::encodeName(url.toLocalFile()));
    event->acceptProposedAction();
    if (!paths.isEmpty()) emit FilesDropped(paths);
}

TForm1::TForm1(TDesktop& desktop, std::string settingsPath, SettingsEnvironment env,
               aircraft::TLogFolderBrowser::Environment browserEnv, QWidget* parent)
    : QMainWindow(parent),
      desktop_(desktop),
      settingsPath_(std::move(settingsPath)),
      env_(std::move(env)),
      list_(env_.SameFile) {
    saveState_.DefaultSuffix = QStringLiteral("TXT");
    BuildControls();
    BuildMenu();
    // The two dialogs are made once, hidden: the log folder dialog first, then the period dialog.
    browserEnv.Notify = [this](const std::string& cp932Message) {
        desktop_.Beep();
        ShowSimpleMessage(cp932Message);
    };
    form2_ = new TForm2(desktop_, std::move(browserEnv), this);
    form2_->SetErrorHandler([this](std::function<void()> action) { Guard(action); });
    form3_ = new TForm3(this);
    form3_->SetErrorHandler([this](std::function<void()> action) { Guard(action); });
    Guard([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::Connect(QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
}

void TForm1::BuildControls() {
    setWindowTitle(QStringLiteral("Ｖｅｌｋ  Tarnel"));
    setFont(ProportionalFont());
    auto* client = new QWidget(this);
    client->setFixedSize(632, 367);
    setCentralWidget(client);
    QStyle* st = style();

    auto button = [client](const QString& caption, const QRect& geometry, const QString& hint) {
        auto* b = new QPushButton(caption, client);
        b->setGeometry(geometry);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    Button1 = button(QStringLiteral("取消"), QRect(8, 0, 49, 17), QStringLiteral("選択されているﾛｸﾞﾌｧｲﾙのﾁｪｯｸを解除"));
    Button2 = button(QStringLiteral("全選択"), QRect(8, 16, 49, 17), QStringLiteral("全てのﾛｸﾞﾌｧｲﾙにﾁｪｯｸ"));
    Button3 = button(QStringLiteral("全消去"), QRect(8, 32, 49, 17), QStringLiteral("全てのﾛｸﾞﾌｧｲﾙのﾁｪｯｸを解除"));
    Button4 = button(QStringLiteral("削除"), QRect(8, 48, 49, 17), QStringLiteral("選択されているﾛｸﾞﾌｧｲﾙをﾘｽﾄから削除"));
    Button5 = button(QStringLiteral("SORT"), QRect(8, 64, 49, 17), QStringLiteral("ﾛｸﾞﾌｧｲﾙﾘｽﾄをｿｰﾄ"));

    CheckListBox1 = new TLogListWidget(client);
    CheckListBox1->setGeometry(64, 0, 313, 73);
    CheckListBox1->setToolTip(QStringLiteral("集計対象ﾛｸﾞﾌｧｲﾙﾘｽﾄ ﾄﾞﾗｯｸﾞ＆ﾄﾞﾛｯﾌﾟでも指定できます"));
    CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    CheckListBox1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    CheckListBox1->setAcceptDrops(true);
    CheckListBox1->setDragDropMode(QAbstractItemView::DropOnly);

    auto radioGroup = [client](const QString& title, const QRect& geometry, const QString& hint,
                               const QStringList& items, QButtonGroup*& buttons) {
        auto* box = new QGroupBox(title, client);
        box->setGeometry(geometry);
        box->setToolTip(hint);
        buttons = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* radio = new QRadioButton(items[i], box);
            radio->setGeometry(8, 16 + i * 16, geometry.width() - 16, 16);
            buttons->addButton(radio, i);
        }
        return box;
    };
    RadioGroup1 = radioGroup(QStringLiteral("種別(&T)"), QRect(384, 0, 161, 49), QStringLiteral("発言集計種別"),
                             {QStringLiteral("発言文字数順"), QStringLiteral("発言数順")}, RadioGroup1Buttons);
    RadioGroup2 = radioGroup(QStringLiteral("期間集計(&P)"), QRect(384, 56, 161, 65), QStringLiteral("期間集計の指定"),
                             {QStringLiteral("しない"), QStringLiteral("日付指定"), QStringLiteral("番号指定")},
                             RadioGroup2Buttons);

    BitBtn2 = button(QStringLiteral("実行(&E)"), QRect(552, 0, 73, 25), QStringLiteral("発言集計の実行"));
    BitBtn2->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    BitBtn3 = button(QStringLiteral("保存(&V)"), QRect(552, 24, 73, 25), QStringLiteral("集計結果を名前を付けてﾌｧｲﾙに保存"));
    BitBtn3->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn4 = button(QStringLiteral("日付(&D)"), QRect(552, 48, 73, 25), QStringLiteral("集計期間の日付を指定"));
    BitBtn4->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    BitBtn5 = button(QStringLiteral("番号(&N)"), QRect(552, 72, 73, 25), QStringLiteral("集計期間の発言番号を指定"));
    BitBtn5->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    BitBtn6 = button(QStringLiteral("閉じる(&C)"), QRect(552, 96, 73, 25), QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了"));
    BitBtn6->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn1 = button(QString(), QRect(8, 82, 49, 21), QStringLiteral("AirCraft 97のﾌｫﾙﾀﾞよりﾛｸﾞﾌｧｲﾙを選択"));
    BitBtn1->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn7 = button(QString(), QRect(8, 102, 49, 21), QStringLiteral("ﾛｸﾞﾌｧｲﾙを選択"));
    BitBtn7->setIcon(st->standardIcon(QStyle::SP_FileIcon));

    Label3 = new QLabel(QStringLiteral("引用行正規表現(&S)"), client);
    Label3->move(64, 84);
    Label3->adjustSize();
    Edit1 = new QLineEdit(client);
    Edit1->setGeometry(168, 80, 161, 20);
    Edit1->setToolTip(QStringLiteral("引用行とみなす正規表現 隣のOKﾎﾞﾀﾝを押すまでは変更は反映されません"));
    Edit1->setAcceptDrops(false);
    Label3->setBuddy(Edit1);
    Button6 = button(QStringLiteral("OK"), QRect(336, 80, 41, 17), QStringLiteral("新しい引用行の正規表現を設定"));

    auto* label1 = new QLabel(QStringLiteral("日付"), client);
    label1->move(60, 106);
    label1->adjustSize();
    auto sunken = [client](const QRect& geometry, const QString& hint) {
        auto* text = new QLabel(client);
        text->setGeometry(geometry);
        text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        text->setToolTip(hint);
        return text;
    };
    StaticText1 = sunken(QRect(88, 104, 145, 17), QStringLiteral("日付指定期間集計の範囲"));
    auto* label2 = new QLabel(QStringLiteral("番号"), client);
    label2->move(240, 106);
    label2->adjustSize();
    StaticText2 = sunken(QRect(272, 104, 105, 17), QStringLiteral("番号指定期間集計の範囲"));

    Editor1 = new TResultView(client);
    Editor1->setGeometry(0, 125, 632, 242);
    Editor1->setFont(FixedFont());
    Editor1->setTabStopDistance(8 * QFontMetricsF(FixedFont()).horizontalAdvance(QLatin1Char(' ')));
    Editor1->setAcceptDrops(true);  // text only while editable; files are refused
    // Stored with the view, not shown as a tooltip.
    Editor1->setWhatsThis(QStringLiteral("集計結果を表示 Ctrl-ZでReadOnly/編集可を切り替え"));
    Editor1->SetBeep([this] { desktop_.Beep(); });

    // Tab order as designed: 実行, the two radio groups, the list, the two image buttons, the
    // five list buttons, the view, 保存, the pattern box, 日付, 番号, 閉じる, OK.
    QWidget* order[] = {BitBtn2, RadioGroup1Buttons->button(0), RadioGroup2Buttons->button(0),
                        CheckListBox1, BitBtn1, BitBtn7, Button1, Button2, Button3, Button4,
                        Button5, Editor1, BitBtn3, Edit1, BitBtn4, BitBtn5, BitBtn6, Button6};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    Connect(BitBtn1, &TForm1::BitBtn1Click);
    Connect(BitBtn2, &TForm1::BitBtn2Click);
    Connect(BitBtn3, &TForm1::BitBtn3Click);
    Connect(BitBtn4, &TForm1::BitBtn4Click);
    Connect(BitBtn5, &TForm1::BitBtn5Click);
    Connect(BitBtn7, &TForm1::BitBtn7Click);
    Connect(Button6, &TForm1::Button6Click);
    connect(BitBtn6, &QPushButton::clicked, this, &QWidget::close);
    auto listAction = [this](QPushButton* b, void (TLogFileList::*op)()) {
        connect(b, &QPushButton::clicked, this, [this, op] {
            Guard([this, op] {
                (list_.*op)();
                RefreshList();
            });
        });
    };
    listAction(Button1, &TLogFileList::UncheckSelected);
    listAction(Button2, &TLogFileList::CheckAll);
    listAction(Button3, &TLogFileList::UncheckAll);
    listAction(Button4, &TLogFileList::DeleteSelected);
    connect(Button5, &QPushButton::clicked, this, [this] {
        Guard([this] {
            list_.SetTopRow(CheckListBox1->verticalScrollBar()->value());
            list_.Sort();
            RefreshList();
        });
    });
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        Guard([this, item] {
            list_.SetChecked(CheckListBox1->row(item), item->checkState() == Qt::Checked);
        });
    });
    connect(CheckListBox1, &QListWidget::currentRowChanged, this,
            [this](int row) { list_.Select(row); });
    connect(CheckListBox1, &TLogListWidget::FilesDropped, this,
            [this](const QList<QByteArray>& paths) { Guard([this, &paths] { FileDrop1FileDrop(paths); }); });
    // The pattern is one line: of pasted text only the first line stays.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[\r\n\u2029\u2028]")));
        if (cut >= 0) Edit1->setText(text.left(cut));
    });
}

void TForm1::BuildMenu() {
    menuBar()->setNativeMenuBar(false);
    auto add = [this](QMenu* menu, const QString& caption, const std::function<void()>& handler) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, [this, handler] { Guard(handler); });
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    ActionAirCraft = add(file, QStringLiteral("AirCraft 97ﾌｫﾙﾀﾞからﾌｧｲﾙを選択(&A)"), [this] { BitBtn1Click(); });
    add(file, QStringLiteral("ﾌｧｲﾙ名を指定してﾌｧｲﾙを選択(&F)"), [this] { BitBtn7Click(); });
    file->addSeparator();
    add(file, QStringLiteral("集計結果を名前を付けて保存(&S)"), [this] { BitBtn3Click(); });
    file->addSeparator();
    add(file, QStringLiteral("終了(&X)"), [this] { close(); });
    QMenu* run = menuBar()->addMenu(QStringLiteral("実行(&R)"));
    add(run, QStringLiteral("期間集計日付の設定(&D)"), [this] { BitBtn4Click(); });
    add(run, QStringLiteral("期間集計番号の設定(&N)"), [this] { BitBtn5Click(); });
    run->addSeparator();
    ActionRun = add(run, QStringLiteral("集計の実行(&E)"), [this] { BitBtn2Click(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    QAction* helpAction = add(help, QStringLiteral("ﾍﾙﾌﾟ(&H)"), [this] { Help2Click(); });
    helpAction->setShortcut(Qt::Key_F1);
    add(help, QStringLiteral("About(&A)"), [this] { AboutA1Click(); });

    // The client area stays 632 x 367 below the menu bar; the window is not resizable.
    setFixedSize(632, menuBar()->sizeHint().height() + 367);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                    Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint) &
                   ~Qt::WindowMaximizeButtonHint);
}

void TForm1::FormCreate() {
    const MainSettings loaded = LoadSettings(settingsPath_, env_);
    int32_t top = loaded.WindowTop, left = loaded.WindowLeft;
    const QRect screen = desktop_.ScreenGeometry();
    CorrectWindowPosition(top, left, screen.width(), screen.height(), width());
    move(left, top);
    settings_.AirCraftFolder = loaded.AirCraftFolder;
    for (const std::string& path : loaded.LogFiles) list_.AddLogFile(path);
    RefreshList();
    Edit1->setText(Show(loaded.QuotePattern));
    const std::string rejected = pattern_.Load(loaded.QuotePattern);
    if (!rejected.empty()) {
        // The stored pattern is refused: say why, then go on with the default in force.
        ShowFailure(EVelkError(rejected));
        Edit1->setText(Show(pattern_.QuotePattern()));
    }
    settings_.DateFrom = loaded.DateFrom;
    settings_.DateTo = loaded.DateTo;
    settings_.NumberFrom = loaded.NumberFrom;
    settings_.NumberTo = loaded.NumberTo;
    ShowRangeTexts(false, false);
    RadioGroup1Buttons->button(0)->setChecked(true);
    RadioGroup2Buttons->button(0)->setChecked(true);
}

void TForm1::ShowRangeTexts(bool dateSpaced, bool numberSpaced) {
    ShowInBox(StaticText1, Show(DateRangeText(settings_.DateFrom, settings_.DateTo, dateSpaced)));
    ShowInBox(StaticText2, Show(NumberRangeText(settings_.NumberFrom, settings_.NumberTo, numberSpaced)));
}

void TForm1::RefreshList() {
    const QSignalBlocker block(CheckListBox1);
    CheckListBox1->clear();
    for (const LogFileEntry& entry : list_.Entries()) {
        auto* item = new QListWidgetItem(ShowPath(entry.Path), CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    }
    CheckListBox1->setCurrentRow(list_.Selected());
    if (list_.Selected() < 0) CheckListBox1->clearSelection();
    CheckListBox1->verticalScrollBar()->setValue(list_.TopRow());
}

void TForm1::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        ShowFailure(error);
    } catch (...) {
        ShowFailure(std::runtime_error("unknown failure"));
    }
}

void TForm1::ShowFailure(const std::exception& error) {
    QString message;
    if (const auto* file = dynamic_cast<const engine::EFileError*>(&error)) {
        const bool dot = text::WithClosingDot(file->Format).size() > file->Format.size();
        message = ShowWithPath(file->Format, file->Path) + (dot ? QStringLiteral(".") : QString());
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

void TForm1::ShowSimpleMessage(const std::string& cp932Text) {
    QString text = Show(cp932Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    desktop_.ShowMessage(this, text, TDesktop::Icon::Information);
}

void TForm1::BitBtn1Click() {
    form2_->SetMainWindowFolder(settings_.AirCraftFolder);
    CenterDialog(form2_);
    if (form2_->exec() != QDialog::Accepted) return;
    // Only an existing folder is taken over, and the chosen log only with it.
    const aircraft::TLogFolderBrowser::OkResult chosen = form2_->Browser().Ok();
    if (chosen.MainFolder.empty()) return;
    settings_.AirCraftFolder = chosen.MainFolder;
    if (!chosen.LogFile.empty()) {
        list_.AddLogFile(chosen.LogFile);
        RefreshList();
    }
}

void TForm1::BitBtn2Click() {
    if (running_) return;
    if (list_.CheckedPaths().empty()) {
        desktop_.Beep();
        ShowSimpleMessage(engine::text::NothingChecked());
        return;
    }
    running_ = true;
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = qScopeGuard([this] {
        QGuiApplication::restoreOverrideCursor();
        // Clicks made during the run reach disabled controls here and are dropped, so none of
        // them starts another run.
        QCoreApplication::processEvents();
        centralWidget()->setEnabled(true);
        menuBar()->setEnabled(true);
        running_ = false;
    });
    Editor1->Clear();
    Editor1->repaint();
    const engine::TallyRequest request =
        BuildTallyRequest(list_, RadioGroup1Buttons->checkedId(), RadioGroup2Buttons->checkedId(),
                          settings_, pattern_.Matcher());
    engine::MakeMesCount(request, [this](const std::string& line) { Editor1->Append(line); });
    Editor1->moveCursor(QTextCursor::End);
    Editor1->verticalScrollBar()->setValue(0);
    Editor1->horizontalScrollBar()->setValue(0);
}

void TForm1::BitBtn3Click() {
    if (Editor1->LineCount() == 0) return;
    const FileDialogRequest request{
        QStringLiteral("名前を付けて集計結果を保存"),
        {QStringLiteral("Textﾌｧｲﾙ(*.TXT) (*.txt)"), QStringLiteral("Logﾌｧｲﾙ(*.LOG) (*.log)"),
         QStringLiteral("Lstﾌｧｲﾙ(*.LST) (*.lst)"), QStringLiteral("全てのﾌｧｲﾙ(*.*) (*)")},
        true};
    if (!desktop_.ChooseFile(this, request, saveState_)) return;
    const std::string path = PathBytes(saveState_.FilePath);
    if (QFileInfo::exists(saveState_.FilePath)) {
        // The filter "*.log" puts the source logs one click away: replace only when asked.
        const QString question =
            QStringLiteral("%1 は既にあります。\n置き換えますか?").arg(saveState_.FilePath);
        if (!desktop_.Ask(this, question)) return;
    }
    const std::string bytes = Editor1->SavedBytes();
    if (!WriteFileReplacing(path, bytes)) throw engine::EFileError(engine::text::CannotCreate(), path);
}

void TForm1::CenterDialog(QWidget* dialog) const {
    const QRect outer = frameGeometry();
    const QRect inner = dialog->frameGeometry();
    dialog->move(outer.left() + (outer.width() - inner.width()) / 2,
                 outer.top() + (outer.height() - inner.height()) / 2);
}

void TForm1::BitBtn4Click() {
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
    form3_->SetDateMode(true);
    form3_->SetDates(from, to);
    CenterDialog(form3_);
    if (form3_->exec() != QDialog::Accepted) return;
    settings_.DateFrom = TextOfDate(form3_->DateFrom());
    settings_.DateTo = TextOfDate(form3_->DateTo());
    ShowInBox(StaticText1, Show(DateRangeText(settings_.DateFrom, settings_.DateTo, true)));
}

void TForm1::BitBtn5Click() {
    form3_->SetDateMode(false);
    form3_->SetNumbers(settings_.NumberFrom, settings_.NumberTo);
    CenterDialog(form3_);
    if (form3_->exec() != QDialog::Accepted) return;
    std::string from = form3_->NumberFrom(), to = form3_->NumberTo();
    ApplyNumberRange(from, to);
    settings_.NumberFrom = from;
    settings_.NumberTo = to;
    ShowInBox(StaticText2, Show(NumberRangeText(from, to, true)));
}

void TForm1::BitBtn7Click() {
    const FileDialogRequest request{
        QStringLiteral("ﾛｸﾞﾌｧｲﾙの選択"),
        {QStringLiteral("ﾛｸﾞﾌｧｲﾙ(*.LOG) (*.LOG)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.TXT) (*.TXT)"),
         QStringLiteral("AirCraft97 ﾛｸﾞﾌｧｲﾙ (MES_??.Log AR_*.LOG)"),
         QStringLiteral("NifTerm ﾛｸﾞﾌｧｲﾙ (Room??.TXT OR*.TXT)"),
         QStringLiteral("全てのﾌｧｲﾙ(*.*) (*)")},
        false};
    if (!desktop_.ChooseFile(this, request, openState_)) return;
    list_.AddLogFile(PathBytes(QFileInfo(openState_.FilePath).absoluteFilePath()));
    RefreshList();
}

void TForm1::Button6Click() {
    bool accepted = false;
    try {
        // The shown pattern keeps its bytes where the user did not change it.
        accepted = pattern_.Apply(
            sjis::Utf8ToCp932Edited(Edit1->text().toStdString(), pattern_.QuotePattern()));
    } catch (const sjis::EConvertError&) {
        accepted = false;  // a character without a CP932 form: not a pattern of ours
    }
    if (accepted) return;
    desktop_.Beep();
    ShowSimpleMessage(text::BadPattern());
    Edit1->setText(Show(pattern_.QuotePattern()));
}

void TForm1::Help2Click() {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Velk.Txt"));
    if (QFileInfo::exists(path)) desktop_.OpenWithViewer(path);
}

void TForm1::AboutA1Click() { ShowSimpleMessage(text::AboutText()); }

void TForm1::FileDrop1FileDrop(const QList<QByteArray>& paths) {
    for (const QByteArray& path : paths) list_.AddLogFile(path.toStdString());
    RefreshList();
}

void TForm1::SaveOnClose() {
    if (saved_) return;
    saved_ = true;
    MainSettings out = settings_;
    out.WindowTop = pos().y();
    out.WindowLeft = pos().x();
    out.LogFiles = list_.FirstTen();
    out.QuotePattern = pattern_.QuotePattern();
    SaveSettings(settingsPath_, out);
}

void TForm1::closeEvent(QCloseEvent* event) {
    Guard([this] { SaveOnClose(); });
    event->accept();
}

}  // namespace app
