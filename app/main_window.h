// TForm1: the main window. It holds the state that lives between runs (the log list, the quote
// pattern in force, the AirCraft folder and the four range texts), binds the controls to the
// window-free logic, and talks to the desktop only through TDesktop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QListWidget>
#include <QMainWindow>
#include <functional>
#include <string>

#include "aircraft/log_folder_browser.h"
#include "app/desktop.h"
#include "app/log_file_list.h"
#include "app/quote_pattern.h"
#include "app/settings.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class TForm2;
class TForm3;
class TResultView;

// CheckListBox1: the check list, and the drop target for files from a file manager.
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

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Loads the settings from settingsPath (FormCreate) before it returns. browserEnv is how the
    // log folder dialog finds the installation; its messages go to desktop.
    TForm1(TDesktop& desktop, std::string settingsPath, SettingsEnvironment env,
           aircraft::TLogFolderBrowser::Environment browserEnv, QWidget* parent = nullptr);
    ~TForm1() override;

    // The general error handler: runs action and shows any failure it raises; never throws.
    void Guard(const std::function<void()>& action);
    // Shows a failure as the general error handler does (error icon, "." rule).
    void ShowFailure(const std::exception& error);

    // Handlers, reachable from tests as from the controls.
    void BitBtn1Click();  // the log folder dialog
    void BitBtn2Click();  // run
    void BitBtn3Click();  // save the report
    void BitBtn4Click();  // period: dates
    void BitBtn5Click();  // period: numbers
    void BitBtn7Click();  // pick a log file
    void Button6Click();  // apply the quote pattern
    void Help2Click();
    void AboutA1Click();
    // A drop, the command line and a later start's paths all come here.
    void FileDrop1FileDrop(const QList<QByteArray>& paths);

    // Saves the settings (FormDestroy's part); done once, at the first close.
    void SaveOnClose();

    const TLogFileList& LogFileList() const { return list_; }
    const MainSettings& Ranges() const { return settings_; }
    const TQuotePattern& Pattern() const { return pattern_; }
    TForm3* PeriodDialog() const { return form3_; }
    TForm2* LogFolderDialog() const { return form2_; }

    // Controls, named as the window's design names them.
    QPushButton* Button1 = nullptr;  // 取消
    QPushButton* Button2 = nullptr;  // 全選択
    QPushButton* Button3 = nullptr;  // 全消去
    QPushButton* Button4 = nullptr;  // 削除
    QPushButton* Button5 = nullptr;  // SORT
    TLogListWidget* CheckListBox1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    QButtonGroup* RadioGroup1Buttons = nullptr;
    QButtonGroup* RadioGroup2Buttons = nullptr;
    QPushButton* BitBtn1 = nullptr;  // AirCraft 97 folder
    QPushButton* BitBtn2 = nullptr;  // 実行
    QPushButton* BitBtn3 = nullptr;  // 保存
    QPushButton* BitBtn4 = nullptr;  // 日付
    QPushButton* BitBtn5 = nullptr;  // 番号
    QPushButton* BitBtn6 = nullptr;  // 閉じる
    QPushButton* BitBtn7 = nullptr;  // pick a file
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button6 = nullptr;  // OK
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    TResultView* Editor1 = nullptr;
    QAction* ActionAirCraft = nullptr;
    QAction* ActionRun = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void FormCreate();
    void RefreshList();
    void CenterDialog(QWidget* dialog) const;
    void ShowSimpleMessage(const std::string& cp932Text);
    void ShowRangeTexts(bool dateSpaced, bool numberSpaced);
    void Connect(QPushButton* button, void (TForm1::*handler)());

    TDesktop& desktop_;
    std::string settingsPath_;
    SettingsEnvironment env_;
    MainSettings settings_;  // AirCraftFolder and the four ranges; the rest lives in the window
    TLogFileList list_;
    TQuotePattern pattern_;
    FileDialogState openState_;
    FileDialogState saveState_;
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    bool running_ = false;
    bool saved_ = false;
};

}  // namespace app
