#include "app/desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

#include "app/app_texts.h"
#include "sjis/convert.h"

namespace app {

namespace {

QString Caption() { return QString::fromStdString(sjis::Cp932ToUtf8(text::AppTitle())); }

}  // namespace

QString SaveTypeSuffix(int filterIndex) {
    switch (filterIndex) {
        case 0: return QStringLiteral("TXT");
        case 1: return QStringLiteral("LOG");
        case 2: return QStringLiteral("LST");
        default: return QString();
    }
}

bool TQtDesktop::ChooseFile(QWidget* parent, const FileDialogRequest& request,
                            FileDialogState& state) {
    QFileDialog dialog(parent, request.Title);
    // Qt's own dialog: its name filters ignore letter case, so mes_01.log shows under *.LOG.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Each filter is "description (masks)"; the description alone is shown.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(request.Filters);
    if (state.FilterIndex >= 0 && state.FilterIndex < request.Filters.size())
        dialog.selectNameFilter(request.Filters[state.FilterIndex]);
    const QString folder = state.FilePath.isEmpty() ? QCoreApplication::applicationDirPath()
                                                    : QFileInfo(state.FilePath).absolutePath();
    dialog.setDirectory(folder);
    if (!state.FilePath.isEmpty()) dialog.selectFile(QFileInfo(state.FilePath).fileName());
    if (request.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The window asks before replacing a file itself, in one place for every route.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(state.DefaultSuffix);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &request](const QString& filter) {
                             dialog.setDefaultSuffix(SaveTypeSuffix(request.Filters.indexOf(filter)));
                         });
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a file that does not exist is accepted and listed like any other.
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    state.FilePath = dialog.selectedFiles().first();
    state.FilterIndex = std::max<int>(0, request.Filters.indexOf(dialog.selectedNameFilter()));
    if (request.Save) state.DefaultSuffix = dialog.defaultSuffix();
    return true;
}

bool TQtDesktop::ChooseFolder(QWidget* parent, const QString& title, QString& folder) {
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setDirectory(folder.isEmpty() ? QStringLiteral("/") : folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    folder = dialog.selectedFiles().first();
    return true;
}

void TQtDesktop::ShowMessage(QWidget* parent, const QString& text, Icon icon) {
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, Caption(),
                    text, QMessageBox::Ok, parent);
    box.exec();
}

bool TQtDesktop::Ask(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, Caption(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TQtDesktop::Beep() { QApplication::beep(); }

void TQtDesktop::OpenWithViewer(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::string TQtDesktop::Today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toStdString();
}

QRect TQtDesktop::ScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace app
