// The log folder dialog. Created once, hidden, and reused; its lists are rebuilt at
// every opening from the installation's files, while the folder field, the chosen file and the
// order keep what they held. The browsing logic lives in aircraft::TLogFolderBrowser.
#pragma once

#include <QDialog>
#include <QMargins>
#include <functional>
#include <string>

#include "aircraft/log_folder_browser.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace app {

class TDesktop;

class LogFolderDialog : public QDialog {
    Q_OBJECT
public:
    LogFolderDialog(TDesktop& desktop, aircraft::TLogFolderBrowser::Environment env,
                    QWidget* parent = nullptr);

    // The main window's AirCraft folder, read when the dialog opens.
    void SetMainWindowFolder(const std::string& folder) { mainWindowFolder_ = folder; }
    // Where the dialog shows its failures (the window's general error handler).
    void SetErrorHandler(std::function<void(std::function<void()>)> guard) {
        guard_ = std::move(guard);
    }

    const aircraft::TLogFolderBrowser& Browser() const { return browser_; }

    // Handlers, reachable from tests as from the controls.
    void OnShown();
    void OnBrowseClicked();

    QLabel* mainFolderLabel = nullptr;
    QPushButton* browseButton = nullptr;
    QTreeWidget* forumList = nullptr;
    QTreeWidget* roomList = nullptr;
    QLabel* chosenFileLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QRadioButton* ascendingButton = nullptr;
    QRadioButton* descendingButton = nullptr;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Guarded(const std::function<void()>& action);
    void ShowForums();
    void ShowRooms(const std::string& selectRaw = std::string());
    void ShowFields();

    TDesktop& desktop_;
    aircraft::TLogFolderBrowser browser_;
    std::string mainWindowFolder_;
    std::function<void(std::function<void()>)> guard_;
    bool filling_ = false;  // rows being rebuilt: their selection changes are not the user's
    QMargins knownFrame_;   // the frame the window system told at the last showing
};

}  // namespace app
