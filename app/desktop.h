// TDesktop: everything the window asks of the desktop, behind one small interface, so that
// tests can answer the file dialogs and message boxes and the whole workflow runs offscreen.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QWidget;

namespace app {

// One file dialog's request and the state it keeps between its uses in a run.
struct FileDialogRequest {
    QString Title;
    QStringList Filters;  // "Description (*.a *.b)"
    bool Save = false;
    // Save: the extension added to a name typed without one while each filter is chosen, in
    // the filters' order; empty for none.
    QStringList Suffixes;
    // A check box under the file types (empty: none), off at each opening and greyed under
    // every type but OptionType (any type when it is -1).
    QString Option = {};
    int OptionType = -1;
};
struct FileDialogState {
    int FilterIndex = 0;    // the type last chosen
    QString FilePath;       // the file last chosen (full path); empty at first
    QString DefaultSuffix;  // save dialog: appended to a name typed without one; empty for none
    bool OptionChecked = false;  // the request's check box, checked and live at OK
};

class TDesktop {
public:
    enum class Icon { Information, Error };
    virtual ~TDesktop() = default;

    // Shows the dialog for state (initial folder, file name, filter and default suffix from it)
    // and, on OK, stores the chosen path, filter and suffix back. False when cancelled.
    virtual bool ChooseFile(QWidget* parent, const FileDialogRequest& request,
                            FileDialogState& state) = 0;
    // Qt's own folder chooser, starting at folder (the home folder when folder is empty or no
    // folder); on OK the chosen folder is stored back. False when cancelled.
    virtual bool ChooseFolder(QWidget* parent, const QString& title, QString& folder) = 0;
    virtual void ShowMessage(QWidget* parent, const QString& text, Icon icon) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Ask(QWidget* parent, const QString& text) = 0;
    virtual void Beep() = 0;
    // Opens a file with the desktop's viewer for its type; outcome(false) follows, maybe later,
    // when the desktop has no program that shows it. Nothing is called once parent is gone.
    virtual void OpenWithViewer(QWidget* parent, const QString& path,
                                std::function<void(bool shown)> outcome) = 0;
    // Whether the report's fixed-pitch face (IPAGothic) is installed.
    virtual bool HasReportFont() = 0;
    // The local date as "yyyy/mm/dd".
    virtual std::string Today() = 0;
    // The available area of the screen the window starts on: the screen less its panels.
    virtual QRect ScreenGeometry() = 0;
};

// The real desktop: Qt's own (not native) file dialogs, message boxes, the system beep, and
// xdg-open as the viewer of files.
class TQtDesktop : public TDesktop {
public:
    bool ChooseFile(QWidget* parent, const FileDialogRequest& request,
                    FileDialogState& state) override;
    bool ChooseFolder(QWidget* parent, const QString& title, QString& folder) override;
    void ShowMessage(QWidget* parent, const QString& text, Icon icon) override;
    bool Ask(QWidget* parent, const QString& text) override;
    void Beep() override;
    void OpenWithViewer(QWidget* parent, const QString& path,
                        std::function<void(bool shown)> outcome) override;
    bool HasReportFont() override;
    std::string Today() override;
    QRect ScreenGeometry() override;
};

// The index of a file type among filters, by its whole filter or by the description the dialog
// shows in its place (the masks hidden); -1 when none matches.
int FilterIndexOf(const QStringList& filters, const QString& shown);

// The default extension the save dialog takes while type index (0-based) of request is chosen;
// empty for none.
QString SaveTypeSuffix(const FileDialogRequest& request, int filterIndex);

// The type a chosen file is saved as: the offered type whose extension the file name ends in
// (letter case ignored), so that x.csv typed under a text type is CSV; else the type chosen.
int SaveTypeOfName(const FileDialogRequest& request, const QString& path, int chosen);

}  // namespace app
