// The main window. It holds the state that lives between runs (the log list, the quote
// pattern in force, the AirCraft folder and the four range texts) and the last run's result,
// makes the controls, and talks to the desktop only through TDesktop. Its parts are small
// classes it owns: the log list's rows (TLogListView), the period buttons (TPeriodControls),
// work on a thread of its own with its progress (TWorkRunner), the save steps (TSaveFlow), the
// growth with the window (TAnchoredLayout) and the lower area's pages (TLowerTabs).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aircraft/log_folder_browser.h"
#include "app/desktop.h"
#include "app/log_file_list.h"
#include "app/log_list_view.h"
#include "app/lower_tabs.h"
#include "app/quote_pattern.h"
#include "app/settings.h"
#include "app/tally_job.h"
#include "engine/log_encoding.h"
#include "engine/tally_result.h"

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace app {

class LogFolderDialog;
class PeriodDialog;
class TAnchoredLayout;
class TChartPanel;
class TPeriodControls;
class TPostsPage;
class TResultView;
class TSaveFlow;
class TWorkRunner;
class TWordsPage;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Loads the settings from settingsPath before it returns. browserEnv is how the log folder
    // dialog finds the installation; its messages go to desktop.
    MainWindow(TDesktop& desktop, std::string settingsPath, SettingsEnvironment env,
               aircraft::TLogFolderBrowser::Environment browserEnv, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The general error handler: runs action and shows any failure it raises; never throws.
    void Guard(const std::function<void()>& action);
    // Shows a failure as the general error handler does (error icon, "." rule).
    void ShowFailure(const std::exception& error);

    // Handlers, reachable from tests as from the controls.
    void OnLogFolderClicked();
    // Starts a run on a thread of its own and returns; RunFinished follows its end.
    void OnRunClicked();
    void OnSaveClicked();
    void OnSaveChartClicked();
    void OnDatesClicked();
    void OnNumbersClicked();
    void OnOpenFileClicked();
    void OnPatternApplyClicked();
    void OnHelp();
    void OnAbout();
    // A drop: the paths are added unchecked.
    void OnFilesDropped(const QList<QByteArray>& paths);
    // The command line and a later start's paths: added checked, or their entries checked when
    // listed already, so that 実行 tallies what was asked for.
    void OnPathsGiven(const QList<QByteArray>& paths);

    // How long a run may go on before the controls are greyed and its progress shown (about
    // 0.2 s).
    void SetGreyAfter(std::chrono::milliseconds delay);
    // Whether a run goes on.
    bool Running() const;
    // Asks the run going on to stop (ｷｬﾝｾﾙ, Esc): the view stays empty, the charts cleared.
    void CancelRun();
    // How later runs make their quote test (tests slow it down); at first the window's pattern in
    // force, compiled once.
    void SetRunMatcher(TTallyJob::TMatcherFactory factory);
    // The last run's result, which CSV, JSON and HTML are written from; null before a run, and
    // after a run that failed or was cancelled.
    const engine::TTallyResult* LastResult() const { return lastResult_.get(); }
    // What the last run kept of its posts for the 発言 tab (the index, the logs as they stood);
    // null as LastResult is.
    const TRunPosts* LastPosts() const { return lastPosts_.get(); }
    // What the exports of the last run add of words: the ことば tab's count once made, else the
    // art posts of a run that left them out; null otherwise.
    const words::TWordsResult* LastWords() const;

    // The 発言 tab with a member's posts (place in the report), or with a period's of the
    // activity chart (its index); nothing without a run.
    void OpenMemberPosts(int member);
    void OpenPeriodPosts(int period);
    // A line of the report activated (double click, Enter): a member's row opens its posts.
    void OnReportLineActivated(int line);

    // Saves the settings; done once, at the first close. Nothing is saved when the window was
    // given no settings path (no place for them could be trusted).
    void SaveOnClose();
    // Says once, over the shown window, that another user's Velk.INI was passed over, and where
    // the settings go instead (nowhere when the window has no settings path).
    void NoteSettingsPassedOver(const files::Blocker& passedOver);

    const TLogFileList& LogFileList() const { return list_; }
    const MainSettings& Ranges() const { return settings_; }
    const TQuotePattern& Pattern() const { return pattern_; }
    PeriodDialog* periodDialog() const { return periodDialog_; }
    LogFolderDialog* logFolderDialog() const { return logFolderDialog_; }

    // Controls, by caption where the name does not say it.
    QPushButton* uncheckButton = nullptr;     // 取消
    QPushButton* checkAllButton = nullptr;    // 全選択
    QPushButton* uncheckAllButton = nullptr;  // 全消去
    QPushButton* deleteButton = nullptr;      // 削除
    QPushButton* sortButton = nullptr;        // SORT
    TLogListWidget* logList = nullptr;
    QGroupBox* kindGroup = nullptr;
    QGroupBox* periodGroup = nullptr;
    QButtonGroup* kindButtons = nullptr;
    QButtonGroup* periodButtons = nullptr;
    QPushButton* logFolderButton = nullptr;  // image only
    QPushButton* runButton = nullptr;        // 実行
    QPushButton* saveButton = nullptr;       // 保存
    QPushButton* datesButton = nullptr;      // 日付
    QPushButton* numbersButton = nullptr;    // 番号
    QPushButton* closeButton = nullptr;      // 閉じる
    QPushButton* openFileButton = nullptr;   // image only
    QLabel* patternLabel = nullptr;
    QLineEdit* patternEdit = nullptr;
    QPushButton* patternApplyButton = nullptr;  // OK
    QLabel* dateRangeLabel = nullptr;
    QLabel* numberRangeLabel = nullptr;
    TLowerTabs* lowerTabs = nullptr;  // 集計結果 and グラフ
    TResultView* resultView = nullptr;
    TChartPanel* chartPanel = nullptr;
    TPostsPage* postsPage = nullptr;
    TWordsPage* wordsPage = nullptr;  // ことば
    QFrame* progressPanel = nullptr;  // shown while a run lasts
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;  // ｷｬﾝｾﾙ
    // Under the report: what became 〓 in the last run's logs (empty when nothing did).
    QLabel* readingNoteLabel = nullptr;
    QAction* logFolderAction = nullptr;
    QAction* runAction = nullptr;
    // Checked: the next 実行 leaves ASCII-art posts out of the ranking (off at each start).
    QAction* excludeArtAction = nullptr;

signals:
    // A run has ended: done, failed (after its message) or cancelled.
    void RunFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void LoadStartSettings();
    void CenterDialog(QWidget* dialog) const;
    void ShowSimpleMessage(const std::string& cp932Text);
    void Connect(QPushButton* button, void (MainWindow::*handler)());
    void OnRunFinished();
    // Stops a run going on and waits for it, dropping what it found.
    void StopRun();
    void Relayout();
    // What the window holds above and below the client area: the menu bar and the note line.
    int FrameHeight() const;
    // Brings the window, its frame included, within the screen's available area: smaller first,
    // down to its least size, then moved in.
    void FitToScreen();
    // Notes where the client area stands in the frame while the window is neither maximised
    // nor full screen: a maximised frame drops its borders, so its own offset is not the one
    // the window goes back to.
    void NoteNormalFrame();

    // The client area's first and least size.
    static constexpr int kClientWidth = 632;
    static constexpr int kClientHeight = 367;

    TDesktop& desktop_;
    std::string settingsPath_;
    SettingsEnvironment env_;
    MainSettings settings_;  // AirCraftFolder and the four ranges; the rest lives in the window
    TLogFileList list_;
    TQuotePattern pattern_;
    FileDialogState openState_;
    FileDialogState saveState_;
    FileDialogState chartSaveState_;
    LogFolderDialog* logFolderDialog_ = nullptr;
    PeriodDialog* periodDialog_ = nullptr;
    std::unique_ptr<TLogListView> listView_;
    std::unique_ptr<TPeriodControls> periods_;
    std::unique_ptr<TAnchoredLayout> layout_;
    std::unique_ptr<TSaveFlow> saving_;
    TWorkRunner* runner_ = nullptr;
    TTallyJob::TMatcherFactory runMatcher_;
    bool runViewFocused_ = false;
    std::unique_ptr<engine::TTallyResult> lastResult_;
    std::shared_ptr<const TRunPosts> lastPosts_;
    // The last run's art posts when it left them out; the ことば tab's count supersedes it.
    std::shared_ptr<const words::TWordsResult> lastArt_;
    bool saved_ = false;
    bool fontChecked_ = false;
    std::optional<QPoint> normalFrame_;  // see NoteNormalFrame
};

}  // namespace app
