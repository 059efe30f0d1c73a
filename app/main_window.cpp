/*
 * Runs the program's main window: it builds the controls, menu and two hidden dialogs, loads the
 * stored settings, and keeps the log list model (list_) in step with its view (listView_). 実行
 * clears every result page, then hands a TTallyJob to runner_. OnRunFinished takes the job's
 * outcome back and feeds the report view, chart panel, posts page and words page from one
 * TTallyResult kept in lastResult_. The save commands, the 発言 and chart links and the close path
 * all read that stored result. Failures from handlers, dialogs and start-up go through Guard and
 * ShowFailure as messages.
 */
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

#include "app/anchored_layout.h"
#include "app/app_texts.h"
#include "app/chart_panel.h"
#include "app/fonts.h"
#include "app/install_paths.h"
#include "app/log_folder_dialog.h"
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
    // The dialogs' handlers run inside the window's Guard, so their failures are shown the same
    // way as the window's.
    logFolderDialog_->SetErrorHandler([this](std::function<void()> action) { Guard(action); });
    periodDialog_ = new PeriodDialog(this);
    periodDialog_->SetErrorHandler([this](std::function<void()> action) { Guard(action); });
    periods_ = std::make_unique<TPeriodControls>(
        desktop_, settings_, periodDialog_, dateRangeLabel, numberRangeLabel,
        [this](QWidget* dialog) { CenterDialog(dialog); },
        [this](const std::exception& error) { ShowFailure(error); });
    // Settings are loaded last and inside Guard: a settings file that fails to load shows a
    // message, and the window still opens with the values it already has.
    Guard([this] { LoadStartSettings(); });
    runButton->setFocus();
}

MainWindow::~MainWindow() {
    // The run's thread ends before anything it reports to.
    StopRun();
}

// Fits the stored window to the current screen, then restores the log list, quote pattern and
// ranges. The stored height is the client area only (see SaveOnClose), so FrameHeight() is added
// back. Example: a stored client of 640×400 with a FrameHeight() of 30 gives resize(640, 430).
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
    // The position is corrected with width(), the width just set by resize, so it must come after
    // resize.
    CorrectWindowPosition(top, left, screen.width(), screen.height(), width());
    move(left, top);
    FitToScreen();
    settings_.AirCraftFolder = loaded.AirCraftFolder;
    // Every stored path goes into the model first, and the view then follows it in one ShowList.
    for (const std::string& path : loaded.LogFiles) list_.AddLogFile(path);
    listView_->ShowList();
    patternEdit->setText(Show(loaded.QuotePattern));
    // Load returns the reason for a refusal, or an empty string when the pattern is taken.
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
    periods_->ShowRanges(false, false);
    // Whatever was stored, every start begins with the first kind button and the first period
    // button checked.
    kindButtons->button(0)->setChecked(true);
    periodButtons->button(0)->setChecked(true);
}

// Catches everything an action throws. A throw that is not a std::exception is shown as "unknown
// failure", so nothing leaves Guard.
void MainWindow::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        ShowFailure(error);
    } catch (...) {
        ShowFailure(std::runtime_error("unknown failure"));
    }
}

// Chooses the text by the failure's type. A TPathInMessage puts its path into its format, and its
// detail on a second line. An EVelkError gets a closing dot, bad_alloc a fixed Japanese text, and
// anything else its what() read in the local encoding.
void MainWindow::ShowFailure(const std::exception& error) {
    QString message;
    if (const auto* file = dynamic_cast<const engine::TPathInMessage*>(&error)) {
        // The dot goes after the whole text, path included, and only when WithClosingDot would add
        // one to the format.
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
    // ShowFailure is called from catch blocks and from the application's notify, so a failure
    // while showing the message is swallowed rather than thrown again.
    try {
        desktop_.ShowMessage(this, message, TDesktop::Icon::Error);
    } catch (...) {
    }
}

void MainWindow::NoteSettingsPassedOver(const files::Blocker& passedOver) {
    const std::string first = files::BlockerFormat(passedOver);
    // An empty format means there is nothing to say, and nothing is shown.
    if (first.empty()) return;
    const QString text =
        ShowWithPath(first, passedOver.Path) + QLatin1Char('\n') +
        (settingsPath_.empty() ? Show(text::PassedOverNotKept())
                               : ShowWithPath(text::PassedOverKeptIn(), settingsPath_));
    // The message waits for the event loop, so it appears over the window after it shows and does
    // not hold up start-up.
    QTimer::singleShot(
        0, this, [this, text] { desktop_.ShowMessage(this, text, TDesktop::Icon::Information); });
}

void MainWindow::ShowSimpleMessage(const std::string& cp932Text) {
    QString text = Show(cp932Text);
    // The CP932 texts break lines with CR LF; the message box gets plain line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    desktop_.ShowMessage(this, text, TDesktop::Icon::Information);
}

void MainWindow::OnLogFolderClicked() {
    logFolderDialog_->SetMainWindowFolder(settings_.AirCraftFolder);
    CenterDialog(logFolderDialog_);
    if (logFolderDialog_->exec() != QDialog::Accepted) return;
    // Only an existing folder is taken over, and the chosen log only with it.
    const aircraft::TLogFolderBrowser::OkResult chosen = logFolderDialog_->Browser().Ok();
    // An empty main folder means nothing was taken, so the stored folder and the list stay as they
    // were.
    if (chosen.MainFolder.empty()) return;
    settings_.AirCraftFolder = chosen.MainFolder;
    if (!chosen.LogFile.empty()) {
        // The count before the add is the first new row's index, which ShowAppended needs.
        const int count = list_.Count();
        list_.AddLogFile(chosen.LogFile);
        listView_->ShowAppended(count);
    }
}

void MainWindow::OnRunClicked() {
    // A second 実行 while a run is going does nothing. With no log checked, the user hears a beep
    // and reads a message instead of getting a run.
    if (runner_->Running()) return;
    if (list_.CheckedPaths().empty()) {
        desktop_.Beep();
        ShowSimpleMessage(engine::text::NothingChecked());
        return;
    }
    // The focus at 実行 decides how the report is shown: the caret's line in view when the view
    // had it, the report's top otherwise.
    runViewFocused_ = resultView->hasFocus();
    runner_->Begin();
    resultView->Clear();
    // The view repaints now so the old report disappears before the run starts, not when the event
    // loop next draws.
    resultView->repaint();
    // Every result of the last run is dropped before the new one starts. A run that is cancelled
    // or fails therefore leaves empty pages, never a mix of old and new.
    lastResult_.reset();
    lastPosts_.reset();
    chartPanel->Clear();
    postsPage->Clear();
    wordsPage->Clear();
    lastArt_.reset();
    readingNoteLabel->clear();
    readingNoteLabel->setToolTip(QString());
    const engine::TallyRequest request = BuildTallyRequest(
        list_, kindButtons->checkedId(), periodButtons->checkedId(), settings_, pattern_.Matcher());
    // The pattern in force as compiled here, unless a test gave a matcher of its own.
    TTallyJob::TMatcherFactory matcher =
        runMatcher_ ? runMatcher_ : TTallyJob::CompiledPattern(pattern_.Compiled());
    const bool excludeArt = excludeArtAction->isChecked();
    runner_->Start(
        [&](std::function<void()> finished) {
            return std::make_unique<TTallyJob>(request, pattern_.QuotePattern(), matcher,
                                               std::move(finished), true, excludeArt);
        },
        [this] { OnRunFinished(); });
}

// Without a run there are no words. Otherwise the words page's own result comes first, and the
// run's art result is the fallback (it may be null).
const words::TWordsResult* MainWindow::LastWords() const {
    if (!lastResult_) return nullptr;
    if (wordsPage->Words() != nullptr) return wordsPage->Words();
    return lastArt_.get();
}

void MainWindow::CancelRun() {
    runner_->Cancel();
}

void MainWindow::OnRunFinished() {
    // The finished work is taken over here. Work that is not a tally job brings no outcome, so the
    // method returns without emitting RunFinished.
    std::unique_ptr<TBackgroundWork> work = runner_->TakeFinished();
    auto* job = dynamic_cast<TTallyJob*>(work.get());
    if (job == nullptr) return;
    TTallyJob::TOutcome outcome = job->TakeOutcome();
    // The job object is destroyed as soon as its outcome has been moved out.
    work.reset();
    if (outcome.End == TTallyJob::TEnd::Done) {
        resultView->AppendLines(outcome.Report);
        if (runViewFocused_) {
            resultView->ensureCursorVisible();
        } else {
            resultView->verticalScrollBar()->setValue(0);
            resultView->horizontalScrollBar()->setValue(0);
        }
        listView_->ShowReadings(outcome.Result.Request.CheckedFiles, outcome.Result.Reads,
                                readingNoteLabel);
        lastResult_ = std::make_unique<engine::TTallyResult>(std::move(outcome.Result));
        lastPosts_ = std::move(outcome.Posts);
        chartPanel->SetData(std::move(outcome.Charts));
        // The pages get a raw pointer to lastResult_. It stays owned here until the next 実行 resets
        // it, after the pages are cleared.
        postsPage->SetRun(lastResult_.get(), lastPosts_);
        lastArt_ = std::move(outcome.Art);
        wordsPage->SetRun(lastResult_.get(), lastPosts_, lastArt_ != nullptr);
    }
    // Said where the report's notes stand, so an empty view does not pass for an empty log.
    if (outcome.End == TTallyJob::TEnd::Cancelled)
        readingNoteLabel->setText(Show(text::RunCancelled()));
    // The controls come back before a failure is said, as the run's own end.
    runner_->Release();
    // A failure is rethrown inside Guard, so it reaches ShowFailure as the message the error's
    // type calls for.
    if (outcome.End == TTallyJob::TEnd::Failed)
        Guard([&outcome] { std::rethrow_exception(outcome.Failure); });
    emit RunFinished();
}

void MainWindow::StopRun() {
    // RunFinished is emitted only when Stop reports true.
    if (runner_->Stop()) emit RunFinished();
}

bool MainWindow::Running() const {
    return runner_->Running();
}

void MainWindow::SetGreyAfter(std::chrono::milliseconds delay) {
    runner_->SetGreyAfter(delay);
}

namespace {

// The report's save types: the view as text under the first four, the last run's result in one
// of the export formats under the rest.
constexpr int kFirstExportType = 4;
// The save types' index minus kFirstExportType picks from this table: index 4 is CSV, 5 is JSON
// and 6 is HTML.
constexpr exports::TExportFormat kExportTypes[] = {
    exports::TExportFormat::Csv, exports::TExportFormat::Json, exports::TExportFormat::Html};

QString SuffixOf(exports::TExportFormat format) {
    // The first character of FormatSuffix is dropped, because the dialog's default suffixes are
    // written without one, like "TXT".
    return QString::fromLatin1(exports::FormatSuffix(format).substr(1));
}

}  // namespace

void MainWindow::OpenMemberPosts(int member) {
    // Does nothing without a complete run or with a member index outside the result.
    if (!lastResult_ || !lastPosts_ || member < 0 ||
        static_cast<size_t>(member) >= lastResult_->Members.size())
        return;
    lowerTabs->setCurrentWidget(postsPage);
    postsPage->ShowMember(static_cast<size_t>(member));
}

namespace {

// The days of a period of the activity chart, [from, to), from its label.
bool PeriodDays(const exports::TActivityChart& chart, size_t period, engine::TDateTime& from,
                engine::TDateTime& to) {
    // The label is split at '-'; missing parts default to month 1 and day 1. Example: "2024-02"
    // with a Month step gives 2024-02-01 and 2024-03-01. Counted in days from 1899-12-30, these
    // are 45323 and 45352. A Week label is read as the week's first day.
    const QStringList parts = QString::fromStdString(chart.Periods[period]).split(QLatin1Char('-'));
    const int year = parts.value(0).toInt();
    const int month = parts.size() > 1 ? parts[1].toInt() : 1;
    const int day = parts.size() > 2 ? parts[2].toInt() : 1;
    // A first part that is not a positive number makes no period.
    if (year <= 0) return false;
    const QDate first(year, month, day);
    QDate next;
    switch (chart.Step) {
        case exports::TStep::Day:
            next = first.addDays(1);
            break;
        case exports::TStep::Week:
            next = first.addDays(7);
            break;
        case exports::TStep::Month:
            next = first.addMonths(1);
            break;
        case exports::TStep::Year:
            next = first.addYears(1);
            break;
    }
    // An impossible date such as month 13 leaves first invalid, so no range is made.
    if (!first.isValid() || !next.isValid()) return false;
    const QDate zero(1899, 12, 30);
    from = static_cast<engine::TDateTime>(zero.daysTo(first));
    to = static_cast<engine::TDateTime>(zero.daysTo(next));
    return true;
}

}  // namespace

void MainWindow::OpenPeriodPosts(int period) {
    // Needs the run's result and the chart data. An index outside the chart's periods, or a label
    // that gives no days, does nothing.
    if (!lastResult_ || !lastPosts_ || !chartPanel->HasData()) return;
    const exports::TActivityChart& chart = chartPanel->Data().Activity;
    if (period < 0 || static_cast<size_t>(period) >= chart.Periods.size()) return;
    engine::TDateTime from = 0, to = 0;
    if (!PeriodDays(chart, static_cast<size_t>(period), from, to)) return;
    lowerTabs->setCurrentWidget(postsPage);
    postsPage->ShowPeriod(static_cast<size_t>(period), from, to,
                          QString::fromStdString(chart.Periods[static_cast<size_t>(period)]));
}

void MainWindow::OnReportLineActivated(int line) {
    if (!lastResult_) return;
    // The report's members stand after its four heading lines, in the result's order; a view
    // edited by hand is followed only where the line still names the member.
    constexpr int kHeadingLines = 4;
    const int member = line - kHeadingLines;
    if (member < 0 || static_cast<size_t>(member) >= lastResult_->Members.size()) return;
    const std::vector<std::string> lines = resultView->Lines();
    if (static_cast<size_t>(line) >= lines.size() ||
        lines[static_cast<size_t>(line)].find(
            lastResult_->Members[static_cast<size_t>(member)].ID) == std::string::npos)
        return;
    OpenMemberPosts(member);
}

void MainWindow::OnSaveClicked() {
    // On the 発言 tab, 保存 saves its posts.
    if (lowerTabs->currentWidget() == postsPage) {
        postsPage->Save();
        return;
    }
    // An empty view has nothing to save.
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
    if (!saving_->Choose(request, saveState_)) return;
    // Example: FilterIndex 5 gives exportType 1, which is JSON. The LST type (index 2) gives -2,
    // which saves as text.
    const int exportType = saveState_.FilterIndex - kFirstExportType;
    const bool asExport = exportType >= 0 && exportType < static_cast<int>(std::size(kExportTypes));
    // An export type needs a run result. A view typed by hand has none, so the user gets a beep
    // and a message.
    if (asExport && !lastResult_) {
        // Only a hand-typed view has lines without a run behind them.
        desktop_.Beep();
        ShowSimpleMessage(text::NoRunResult());
        return;
    }
    const std::string path = saving_->Confirm(saveState_);
    if (path.empty()) return;
    // Text types save the view as it stands, hand edits included; the export formats the run.
    const std::string bytes =
        asExport
            ? exports::ExportBytes(
                  *lastResult_, kExportTypes[exportType], exports::TCsvEncoding::Utf8Bom,
                  saveState_.OptionChecked ? exports::TLogPaths::Full : exports::TLogPaths::Names,
                  LastWords())
            : resultView->SavedBytes();
    // The bytes are built only after the path is confirmed, and TSaveFlow writes them.
    TSaveFlow::Write(path, bytes);
}

void MainWindow::OnSaveChartClicked() {
    // With no chart data, or an empty shown chart, there is nothing to save.
    if (!chartPanel->HasData() || ChartIsEmpty(chartPanel->Data(), chartPanel->Shown())) return;
    const FileDialogRequest request{
        QStringLiteral("グラフを保存"),
        {QStringLiteral("PNGﾌｧｲﾙ(*.PNG) (*.png)"), QStringLiteral("SVGﾌｧｲﾙ(*.SVG) (*.svg)")},
        true,
        {QStringLiteral("png"), QStringLiteral("svg")}};
    if (!saving_->Choose(request, chartSaveState_)) return;
    const std::string path = saving_->Confirm(chartSaveState_);
    if (path.empty()) return;
    // Type index 1 is SVG; any other index saves PNG.
    const TPictureFormat format =
        chartSaveState_.FilterIndex == 1 ? TPictureFormat::Svg : TPictureFormat::Png;
    const QByteArray bytes = ChartPicture(chartPanel->Data(), chartPanel->Shown(), format);
    TSaveFlow::Write(path, bytes.toStdString());
}

// Centres the dialog's frame on the window's frame. Example: a window at (100, 50) sized 800×600
// and a dialog of 400×300 put the dialog at (300, 200).
void MainWindow::CenterDialog(QWidget* dialog) const {
    const QRect outer = frameGeometry();
    const QRect inner = dialog->frameGeometry();
    dialog->move(outer.left() + (outer.width() - inner.width()) / 2,
                 outer.top() + (outer.height() - inner.height()) / 2);
}

void MainWindow::OnDatesClicked() {
    periods_->OnDatesClicked();
}

void MainWindow::OnNumbersClicked() {
    periods_->OnNumbersClicked();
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
    // The chosen file goes into the list as the bytes of its absolute path.
    list_.AddLogFile(PathBytes(QFileInfo(openState_.FilePath).absoluteFilePath()));
    listView_->ShowAppended(count);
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
    // Only a refused pattern goes on. The user hears a beep, reads a message, and the box is reset
    // to the pattern still in force.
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
    // A help file that is not there is passed over without a word. Only a missing viewer is
    // reported, through the callback.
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
    // Dropped paths go in through AddLogFile one by one, not through AddChecked as the
    // command-line paths do.
    for (const QByteArray& path : paths) list_.AddLogFile(path.toStdString());
    listView_->ShowAppended(count);
}

void MainWindow::OnPathsGiven(const QList<QByteArray>& paths) {
    const int count = list_.Count();
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<size_t>(paths.size()));
    for (const QByteArray& path : paths) bytes.push_back(path.toStdString());
    // Paths that are already listed may only have their mark changed. ShowMarks is therefore
    // called before ShowAppended, which then shows the new rows. When no row was added, the list
    // scrolls to the first row whose mark changed.
    list_.AddChecked(bytes);
    const int changed = listView_->ShowMarks();
    if (list_.Count() > count)
        listView_->ShowAppended(count);
    else if (changed >= 0)
        logList->scrollToItem(logList->item(changed));
}

// Runs at most once, whether from closeEvent or after exec returns. With no settings path, nothing
// is written, but saved_ is still set.
void MainWindow::SaveOnClose() {
    if (saved_) return;
    saved_ = true;
    if (settingsPath_.empty()) return;
    MainSettings out = settings_;
    out.WindowTop = pos().y();
    out.WindowLeft = pos().x();
    out.WindowWidth = centralWidget()->width();
    out.WindowHeight = centralWidget()->height();
    // A maximised or full-screen window stores its normal place. Example: a normal client rect at
    // (200, 100) sized 800×630, a frame offset of (4, 28) and a FrameHeight() of 30 store top 72,
    // left 196, width 800 and height 600.
    if ((isMaximized() || isFullScreen()) && normalGeometry().isValid()) {
        // Where the window goes back to: its frame's place and the client area then.
        const QRect normal = normalGeometry();
        const QPoint frame = normalFrame_.value_or(geometry().topLeft() - pos());
        out.WindowTop = normal.top() - frame.y();
        out.WindowLeft = normal.left() - frame.x();
        out.WindowWidth = normal.width();
        out.WindowHeight = normal.height() - FrameHeight();
    }
    // Only the list's FirstTen paths are stored.
    out.LogFiles = list_.FirstTen();
    out.QuotePattern = pattern_.QuotePattern();
    SaveSettings(settingsPath_, out);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run still going is stopped and waited for; its outcome goes with it.
    StopRun();
    Guard([this] { SaveOnClose(); });
    event->accept();
}

// A matcher set here replaces the compiled pattern in each later OnRunClicked.
void MainWindow::SetRunMatcher(TTallyJob::TMatcherFactory factory) {
    runMatcher_ = std::move(factory);
}

}  // namespace app
