// The main window. It holds the state that lives between runs (the log list, the quote
// pattern in force, the AirCraft folder and the four range texts), binds the controls to the
// window-free logic, and talks to the desktop only through TDesktop.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QListWidget>
#include <QMainWindow>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "aircraft/log_folder_browser.h"
#include "app/desktop.h"
#include "app/log_file_list.h"
#include "app/quote_pattern.h"
#include "app/settings.h"
#include "engine/log_encoding.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class LogFolderDialog;
class PeriodDialog;
class TResultView;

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
    void OnRunClicked();
    void OnSaveClicked();
    void OnDatesClicked();
    void OnNumbersClicked();
    void OnOpenFileClicked();
    void OnPatternApplyClicked();
    void OnHelp();
    void OnAbout();
    // A drop, the command line and a later start's paths all come here.
    void OnFilesDropped(const QList<QByteArray>& paths);

    // How long a run may hold the window before its controls are greyed (about 0.2 s).
    void SetGreyAfter(std::chrono::milliseconds delay) { greyAfter_ = delay; }

    // Saves the settings; done once, at the first close.
    void SaveOnClose();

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
    TResultView* resultView = nullptr;
    // Under the report: what became 〓 in the last run's logs (empty when nothing did).
    QLabel* readingNoteLabel = nullptr;
    QAction* logFolderAction = nullptr;
    QAction* runAction = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void LoadStartSettings();
    void ShowList();
    void ShowAppended(int firstNew);
    void ShowMarks();
    void ShowRowMark(int row);
    void ShowRowDeleted(int row);
    void ShowSelection();
    void DatesInForce(QDate& from, QDate& to);
    void CenterDialog(QWidget* dialog) const;
    void ShowSimpleMessage(const std::string& cp932Text);
    void ShowRangeTexts(bool dateSpaced, bool numberSpaced);
    void Connect(QPushButton* button, void (MainWindow::*handler)());
    // After a run: each log's encoding in its row's tooltip, what became 〓 under the report.
    void ShowReadings(const std::vector<std::string>& paths,
                      const std::vector<engine::TLogReading>& reads);
    void ShowReadingTip(QListWidgetItem* item, const std::string& path) const;

    TDesktop& desktop_;
    std::string settingsPath_;
    SettingsEnvironment env_;
    MainSettings settings_;  // AirCraftFolder and the four ranges; the rest lives in the window
    TLogFileList list_;
    TQuotePattern pattern_;
    FileDialogState openState_;
    FileDialogState saveState_;
    LogFolderDialog* logFolderDialog_ = nullptr;
    PeriodDialog* periodDialog_ = nullptr;
    std::chrono::milliseconds greyAfter_{200};
    bool running_ = false;
    bool saved_ = false;
    bool fontChecked_ = false;
    std::map<std::string, QString> readingTips_;  // by path, from the runs so far
};

}  // namespace app
