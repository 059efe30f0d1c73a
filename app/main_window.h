// The main window. It holds the state that lives between runs (the log list, the quote
// pattern in force, the AirCraft folder and the four range texts), binds the controls to the
// window-free logic, and talks to the desktop only through TDesktop.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QListWidget>
#include <QMainWindow>
#include <QRect>
#include <QStyledItemDelegate>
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
class QTabWidget;
class QTimer;

namespace app {

class LogFolderDialog;
class PeriodDialog;
class TChartPanel;
class TResultView;
class TRunBusy;

// The log list's rows: each as wide as the list, whatever its text.
class TListWideRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The log list: a check list that also takes files dropped from a file manager.
class TLogListWidget : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    // Local files and folders of one drop, in the order given, as file-system bytes.
    void FilesDropped(const QList<QByteArray>& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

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
    void SetGreyAfter(std::chrono::milliseconds delay) { greyAfter_ = delay; }
    // Whether a run goes on.
    bool Running() const { return job_ != nullptr; }
    // Asks the run going on to stop (ｷｬﾝｾﾙ, Esc): the view stays empty, the charts cleared.
    void CancelRun();
    // How later runs make their quote test (tests slow it down); at first the window's pattern in
    // force, compiled once.
    void SetRunMatcher(TTallyJob::TMatcherFactory factory);
    // The last run's result, which CSV, JSON and HTML are written from; null before a run, and
    // after a run that failed or was cancelled.
    const engine::TTallyResult* LastResult() const { return lastResult_.get(); }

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
    QTabWidget* lowerTabs = nullptr;  // 集計結果 and グラフ
    TResultView* resultView = nullptr;
    TChartPanel* chartPanel = nullptr;
    QFrame* progressPanel = nullptr;  // shown while a run lasts
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;  // ｷｬﾝｾﾙ
    // Under the report: what became 〓 in the last run's logs (empty when nothing did).
    QLabel* readingNoteLabel = nullptr;
    QAction* logFolderAction = nullptr;
    QAction* runAction = nullptr;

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
    void ShowList();
    void ShowAppended(int firstNew);
    // Returns the first row whose mark changed, or -1.
    int ShowMarks();
    void ShowRowMark(int row);
    void ShowRowDeleted(int row);
    void ShowSelection();
    void DatesInForce(QDate& from, QDate& to);
    void CenterDialog(QWidget* dialog) const;
    void ShowSimpleMessage(const std::string& cp932Text);
    void ShowRangeTexts(bool dateSpaced, bool numberSpaced);
    void Connect(QPushButton* button, void (MainWindow::*handler)());
    void OnRunFinished();
    // Stops a run going on and waits for it, dropping what it found.
    void StopRun();
    void ShowProgress();
    void PlaceProgress();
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
    static constexpr int kProgressSteps = 1000;
    // How a control follows the client area's growth beyond its least size.
    enum TAnchor {
        kRight = 1,   // moves with the right edge
        kWiden = 2,   // widens with it
        kDown = 4,    // moves down with the list's growth
        kTaller = 8,  // grows with it (the list: a quarter of the extra height)
        kLower = 16,  // the lower area: below the list, taking the rest
    };
    struct TPlacement {
        QWidget* widget;
        QRect base;
        int anchors;
    };
    // After a run: each log's encoding in its row's tooltip, what became 〓 under the report.
    void ShowReadings(const std::vector<std::string>& paths,
                      const std::vector<engine::TLogReading>& reads);
    // A row's tooltip: its path in full, and how the last run that read it read it.
    void ShowReadingTip(QListWidgetItem* item, const std::string& path) const;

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
    std::chrono::milliseconds greyAfter_{200};
    std::vector<TPlacement> placements_;
    TTallyJob::TMatcherFactory runMatcher_;
    std::unique_ptr<TTallyJob> job_;
    std::unique_ptr<TRunBusy> busy_;
    QTimer* progressTimer_ = nullptr;
    bool runViewFocused_ = false;
    std::unique_ptr<engine::TTallyResult> lastResult_;
    bool saved_ = false;
    bool fontChecked_ = false;
    std::optional<QPoint> normalFrame_;           // see NoteNormalFrame
    std::map<std::string, QString> readingTips_;  // by path, from the runs so far
};

}  // namespace app
