#include "app/desktop.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <memory>

#include "app/app_texts.h"
#include "app/fonts.h"
#include "sjis/convert.h"

namespace app {

namespace {

QString Caption() { return QString::fromStdString(sjis::Cp932ToUtf8(text::AppTitle())); }

}  // namespace

int FilterIndexOf(const QStringList& filters, const QString& shown) {
    for (int i = 0; i < filters.size(); ++i) {
        const QString& filter = filters[i];
        if (filter == shown) return i;
        const qsizetype masks = filter.lastIndexOf(QStringLiteral(" ("));
        if (masks >= 0 && filter.left(masks) == shown) return i;
    }
    return -1;
}

QString SaveTypeSuffix(const FileDialogRequest& request, int filterIndex) {
    return request.Suffixes.value(filterIndex);
}

int SaveTypeOfName(const FileDialogRequest& request, const QString& path, int chosen) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return chosen;
    if (request.Suffixes.value(chosen).compare(suffix, Qt::CaseInsensitive) == 0) return chosen;
    for (int i = 0; i < request.Suffixes.size(); ++i)
        if (!request.Suffixes[i].isEmpty() &&
            request.Suffixes[i].compare(suffix, Qt::CaseInsensitive) == 0)
            return i;
    return chosen;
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
                             dialog.setDefaultSuffix(
                                 SaveTypeSuffix(request, FilterIndexOf(request.Filters, filter)));
                         });
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a file that does not exist is accepted and listed like any other.
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    QCheckBox* option = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        grid && !request.Option.isEmpty()) {
        // Below the type box, in its column.
        option = new QCheckBox(request.Option, &dialog);
        grid->addWidget(option, grid->rowCount(), 1);
        const auto follow = [option, &request](const QString& filter) {
            const int type = FilterIndexOf(request.Filters, filter);
            option->setEnabled(request.OptionType < 0 || type == request.OptionType);
        };
        follow(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, option, follow);
    }
    state.OptionChecked = false;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    state.OptionChecked = option != nullptr && option->isEnabled() && option->isChecked();
    state.FilePath = dialog.selectedFiles().first();
    state.FilterIndex = std::max(0, FilterIndexOf(request.Filters, dialog.selectedNameFilter()));
    if (request.Save) state.DefaultSuffix = dialog.defaultSuffix();
    return true;
}

bool TQtDesktop::ChooseFolder(QWidget* parent, const QString& title, QString& folder) {
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // The folder given when it is one, else the home folder (never the file system's root).
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    folder = dialog.selectedFiles().first();
    return true;
}

void TQtDesktop::ShowMessage(QWidget* parent, const QString& text, Icon icon) {
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, Caption(),
                    text, QMessageBox::Ok, parent);
    // Messages name paths and quote logs: never taken for rich text, which loads the pictures
    // it names (a name holding <img src=...> would have the box read that file).
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool TQtDesktop::Ask(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, Caption(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);  // as ShowMessage's
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TQtDesktop::Beep() { QApplication::beep(); }

void TQtDesktop::OpenWithViewer(QWidget* parent, const QString& path,
                                std::function<void(bool shown)> outcome) {
    // xdg-open, as QDesktopServices would start it, but its exit status is heard: without a
    // program for the file it ends with a failure status and nothing shows. It runs under a
    // middle process that waits for it and reports that status through a pipe, so a viewer that
    // xdg-open keeps waiting for outlives the window.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    int fds[2];
    if (opener.isEmpty() || ::pipe2(fds, O_CLOEXEC) != 0) {
        outcome(false);
        return;
    }
    QByteArray program = QFile::encodeName(opener), file = QFile::encodeName(path);
    char* argv[] = {program.data(), file.data(), nullptr};
    const pid_t middle = ::fork();
    if (middle == 0) {
        // Only async-signal-safe calls from here on.
        unsigned char status = 127;
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        int wstatus = 0;
        if (child > 0 && ::waitpid(child, &wstatus, 0) == child && WIFEXITED(wstatus))
            status = static_cast<unsigned char>(WEXITSTATUS(wstatus));
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &status, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (middle < 0) {
        ::close(fds[0]);
        outcome(false);
        return;
    }
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read,
                                         parent != nullptr ? static_cast<QObject*>(parent) : qApp);
    auto reaped = std::make_shared<bool>(false);
    QObject::connect(notifier, &QSocketNotifier::destroyed, [fd = fds[0], middle, reaped] {
        ::close(fd);
        if (!*reaped) ::waitpid(middle, nullptr, WNOHANG);
    });
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, fd = fds[0], middle, reaped, outcome = std::move(outcome)] {
                         unsigned char status = 127;
                         const bool read = ::read(fd, &status, 1) == 1;
                         notifier->setEnabled(false);
                         ::waitpid(middle, nullptr, 0);
                         *reaped = true;
                         notifier->deleteLater();
                         outcome(read && status == 0);
                     });
}

bool TQtDesktop::HasReportFont() {
    return FixedFontResolved();
}

std::string TQtDesktop::Today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toStdString();
}

QRect TQtDesktop::ScreenGeometry() {
    // Less the panels and docks: a window as large as the whole screen would hide its lower
    // edge behind them.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace app
