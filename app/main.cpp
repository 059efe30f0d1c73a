// velk: the window. Start-up takes the single-instance lock before any window or settings I/O;
// a later start hands its command-line paths to the running copy and ends without a word, or
// says on stderr that it could not and ends with status 1. When the lock's folder was not the
// user's own, the window says once why, and what serves instead.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/desktop.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "sjis/sjis.h"

namespace {

app::MainWindow* g_mainWindow = nullptr;
int g_signalPipe[2] = {-1, -1};

// Nothing may cross the event loop: a failure that escapes a handler is shown like any other.
class TGuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            if (g_mainWindow != nullptr) g_mainWindow->ShowFailure(error);
        } catch (...) {
            if (g_mainWindow != nullptr) g_mainWindow->ShowFailure(std::runtime_error("unknown failure"));
        }
        return false;
    }
};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// The paths of the command line, absolute, as the file system's bytes.
QList<QByteArray> CommandLinePaths(int argc, char** argv) {
    QList<QByteArray> paths;
    char cwd[4096];
    const bool haveCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
    for (int i = 1; i < argc; ++i) {
        QByteArray path(argv[i]);
        if (path.isEmpty()) continue;
        if (!path.startsWith('/') && haveCwd) path = QByteArray(cwd) + '/' + path;
        paths.append(path);
    }
    return paths;
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

constexpr const char* kUsage =
    "usage: velk [LOG...]\n"
    "       velk --help | --version\n"
    "\n"
    "The window of Velk Tarnel: tallies the posts of conference-room logs (Shift-JIS screen\n"
    "logs) and shows the ranked report and its charts, saved as text, CSV, JSON or HTML.\n"
    "The LOGs given are added to the window's list checked, so that 実行 tallies them. When\n"
    "a window is already running, they are handed to it instead (it comes to the front)\n"
    "and this start ends.\n"
    "\n"
    "options:\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "  -platform NAME   the platform plugin Qt draws with (xcb, offscreen); Qt takes this\n"
    "                   and its other options out before the LOGs are read\n"
    "\n"
    "The settings are kept in Velk.INI: beside the program when it is a portable copy, else\n"
    "in $XDG_CONFIG_HOME/velk/ (~/.config/velk/). F1 opens the help text, Velk.Txt.\n"
    "\n"
    "exit status: 0 the window was closed, or the running window took the LOGs; 1 the\n"
    "running window did not take them (said on standard error).\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("velk 0.02");
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    app::TSingleInstance instance(app::TSingleInstance::DefaultFolder(),
                                  QStringLiteral("Dyggr9147"),
                                  app::TSingleInstance::DefaultFallback());
    TGuardedApplication application(argc, argv);  // takes Qt's own options out of argv
    const QList<QByteArray> paths = CommandLinePaths(argc, argv);
    // Said by the start that opens the window (a start that hands its paths over ends quietly).
    const auto sayNotice = [&instance] {
        const std::string notice = instance.Notice();
        if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
    };
    if (instance.GetRole() == app::TSingleInstance::Role::Second) {
        QString why;
        switch (instance.Hand(paths, &why)) {
            case app::TSingleInstance::HandResult::Delivered:
                return 0;
            case app::TSingleInstance::HandResult::Failed:
                sayNotice();
                std::fprintf(stderr, "velk: the running window did not take %lld path(s): %s\n",
                             static_cast<long long>(paths.size()), why.toLocal8Bit().constData());
                return 1;
            case app::TSingleInstance::HandResult::BecameFirst:
                break;  // it ended meanwhile: this start opens the window
        }
    }

    sayNotice();
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The title bar's and the task switcher's icon; the desktop entry names the same program.
    QIcon icon;
    icon.addFile(QStringLiteral(":/velk/velk-48.png"));
    icon.addFile(QStringLiteral(":/velk/velk-256.png"));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("velk"));
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    QApplication::setFont(app::ProportionalFont());
    if (!app::FixedFontResolved())
        std::fputs(
            "velk: no monospaced Japanese font is installed (IPAGothic from the package "
            "fonts-ipafont-gothic, Noto Sans Mono CJK JP or VL Gothic); the report's "
            "columns will not line up\n",
            stderr);

    app::TQtDesktop desktop;
    const app::SettingsLocation settings =
        app::LocateSettings(QFile::encodeName(QApplication::applicationDirPath()).toStdString(), ConfigHome());
    const bool passedOver = settings.PassedOver.What != files::Blocker::Kind::None;
    if (passedOver)
        std::fprintf(stderr, "velk: %s belongs to another user (uid %lu): it is neither read nor replaced; %s%s\n",
                     sjis::Visible(settings.PassedOver.Path).c_str(),
                     static_cast<unsigned long>(settings.PassedOver.Owner),
                     settings.Path.empty() ? "the settings are not kept" : "the settings are kept in ",
                     sjis::Visible(settings.Path).c_str());
    app::MainWindow window(desktop, settings.Path, app::SystemEnvironment(),
                           aircraft::TLogFolderBrowser::WineEnvironment(nullptr));
    g_mainWindow = &window;

    instance.Listen();
    QObject::connect(&instance, &app::TSingleInstance::PathsReceived, &window,
                     [&window](const QList<QByteArray>& received) {
                         window.Guard([&] { window.OnPathsGiven(received); });
                         // Back from the task bar, but a maximised window stays so.
                         window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                         window.show();
                         window.raise();
                         window.activateWindow();
                     });
    window.Guard([&] { window.OnPathsGiven(paths); });

    // SIGTERM and SIGINT close the window as its close box does, so the settings are kept.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
            window.close();
        });
        struct sigaction action {};
        action.sa_handler = OnTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }

    window.show();
    if (passedOver) window.NoteSettingsPassedOver(settings.PassedOver);
    if (const QString notice = instance.WindowNotice(); !notice.isEmpty()) {
        QTimer::singleShot(0, &window, [&desktop, &window, notice] {
            desktop.ShowMessage(&window, notice, app::TDesktop::Icon::Information);
        });
    }
    const int status = QApplication::exec();
    window.SaveOnClose();  // a no-op when the close already saved
    g_mainWindow = nullptr;
    return status;
}
