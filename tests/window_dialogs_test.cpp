// The real file dialogs (Qt's own, not a fake), under Xvfb, driven as a user would: the test
// finds the dialog, picks a file type in its combo box with the keyboard, types a name, presses
// Enter, and looks at the file written or the entry listed. Also 参照's starting folder and how
// F1 hears whether the desktop could show the help text.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/chart_panel.h"
#include "app/desktop.h"
#include "app/log_folder_dialog.h"
#include "app/main_window.h"
#include "app/result_view.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs act on the modal dialog of type D once it is up; delete the watch to stop waiting.
template <typename D>
QPointer<QTimer> WhenModal(std::function<void(D*)> act) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start(20);
    return poll;
}

// The file type box: the combo box whose first item is firstType.
QComboBox* TypeBox(QFileDialog* dialog, const QString& firstType) {
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
        if (box->count() > 0 && box->itemText(0) == firstType) return box;
    return nullptr;
}

// Picks type row with the arrow keys, as a user does (each step is a change of type).
void PickType(QComboBox* box, int row) {
    box->setFocus();
    for (int steps = 0; steps < 10 && box->currentIndex() != row; ++steps)
        QTest::keyClick(box, box->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
}

// Goes to folder, replaces what the name box holds by name, and presses Enter.
void TypeNameAndAccept(QFileDialog* dialog, const QString& folder, const QString& name) {
    dialog->setDirectory(folder);
    // Typing reaches the name box only in the active window, as a user's typing does.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, name);
    QCOMPARE(edit->text(), name);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
}

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

    app::TQtDesktop desktop_;
    std::unique_ptr<QTemporaryDir> dir_;

    std::unique_ptr<app::MainWindow> NewWindow(const QByteArray& ini = {}) {
        const QString iniPath = dir_->filePath(QStringLiteral("Velk.INI"));
        if (!ini.isEmpty()) {
            QFile f(iniPath);
            if (f.open(QIODevice::WriteOnly)) f.write(ini);
        }
        aircraft::TLogFolderBrowser::Environment browser;
        browser.FindAirCraftFolder = [] { return std::string(); };
        auto w = std::make_unique<app::MainWindow>(
            desktop_, QFile::encodeName(iniPath).toStdString(), app::SystemEnvironment(), browser);
        w->show();
        return w;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // The save dialog appends the extension of the type chosen, after any change of type and
    // at every later opening; the type last chosen is where it opens again.
    void saveDialogAddsTheChosenTypesExtension() {
        auto w = NewWindow();
        w->resultView->Append("report line");
        const QString folder = dir_->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        struct Step {
            int pick;  // the type row to pick, or -1 to keep the one shown
            const char* typed;
            int shownAtOpening;
            const char* written;
        };
        const Step steps[] = {
            {1, "name", 0, "name.LOG"},     // type 2 then a bare name
            {-1, "again", 1, "again.LOG"},  // reopened on type 2, which still adds .LOG
            {3, "plain", 1, "plain"},       // 全てのﾌｧｲﾙ: nothing added
            {2, "list", 3, "list.LST"},      {0, "text", 2, "text.TXT"},
            {-1, "kept.log", 0, "kept.log"},  // an extension typed is kept
        };
        for (const Step& step : steps) {
            int shown = -1;
            WhenModal<QFileDialog>([&](QFileDialog* dialog) {
                QComboBox* types = TypeBox(dialog, QStringLiteral("Textﾌｧｲﾙ(*.TXT)"));
                QVERIFY(types != nullptr);
                shown = types->currentIndex();
                if (step.pick >= 0) PickType(types, step.pick);
                TypeNameAndAccept(dialog, folder, step.typed);
            });
            QString asked;
            QPointer<QTimer> question = WhenModal<QMessageBox>([&asked](QMessageBox* box) {
                asked = box->text();
                box->reject();
            });
            w->OnSaveClicked();
            delete question;
            QVERIFY2(asked.isEmpty(), qPrintable(asked));
            QCOMPARE(shown, step.shownAtOpening);
            QVERIFY2(QFileInfo::exists(folder + "/" + step.written), step.written);
            QCOMPARE(ReadAll(folder + "/" + step.written), QByteArray("report line\r\n\r\n"));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 6);

        // The name of the last save stands in the box; picking another type puts that type's
        // extension on it in the same letters a bare name gets.
        QString preselected;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            QComboBox* types = TypeBox(dialog, QStringLiteral("Textﾌｧｲﾙ(*.TXT)"));
            QVERIFY(types != nullptr);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit != nullptr);
            preselected = edit->text();
            PickType(types, 2);
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            QTest::keyClick(edit, Qt::Key_Return);
        });
        w->OnSaveClicked();
        QCOMPARE(preselected, QStringLiteral("kept.log"));
        QVERIFY2(QFileInfo::exists(folder + "/kept.LST"),
                 qPrintable(QDir(folder).entryList().join(' ')));
    }

    // After a run, the save dialog's export types add their extensions too and write the
    // run's result; the chart's dialog adds .png or .svg.
    void exportTypesAddTheirExtensions() {
        auto w = NewWindow();
        w->OnFilesDropped({QFile::encodeName(QStringLiteral(VELK_SAMPLES "/cafe_1998-04.log"))});
        w->logList->item(0)->setCheckState(Qt::Checked);
        QSignalSpy ended(w.get(), &app::MainWindow::RunFinished);
        w->OnRunClicked();
        QVERIFY(ended.wait(60000));
        const QString folder = dir_->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        struct Step {
            int pick;
            const char* typed;
            const char* written;
            QByteArray head;  // how the file begins
        };
        const Step steps[] = {
            {4, "data", "data.csv", "\xEF\xBB\xBF"},
            {5, "data", "data.json", "{\n"},
            {6, "page", "page.html", "<!DOCTYPE html>"},
            {3, "plain", "plain", "\x81\x79"},  // 全てのﾌｧｲﾙ: the report as text
        };
        for (const Step& step : steps) {
            WhenModal<QFileDialog>([&](QFileDialog* dialog) {
                QComboBox* types = TypeBox(dialog, QStringLiteral("Textﾌｧｲﾙ(*.TXT)"));
                QVERIFY(types != nullptr);
                QCOMPARE(types->count(), 7);
                PickType(types, step.pick);
                TypeNameAndAccept(dialog, folder, step.typed);
            });
            w->OnSaveClicked();
            QVERIFY2(ReadAll(folder + "/" + step.written).startsWith(step.head), step.written);
        }
        w->lowerTabs->setCurrentWidget(w->chartPanel);
        for (const auto& [pick, written] : {std::pair{1, "chart.svg"}, std::pair{0, "chart.png"}}) {
            WhenModal<QFileDialog>([&, pick = pick](QFileDialog* dialog) {
                QComboBox* types = TypeBox(dialog, QStringLiteral("PNGﾌｧｲﾙ(*.PNG)"));
                QVERIFY(types != nullptr);
                PickType(types, pick);
                TypeNameAndAccept(dialog, folder, QStringLiteral("chart"));
            });
            w->chartPanel->saveButton->click();
            QVERIFY2(QFileInfo::exists(folder + "/" + written), written);
        }
        QVERIFY(ReadAll(folder + "/chart.svg").contains("<svg"));
        QVERIFY(ReadAll(folder + "/chart.png").startsWith("\x89PNG"));
    }

    // The save dialog's check box for the HTML's full paths: off at each opening, live under
    // HTMLﾌｧｲﾙ alone, and what it says goes into the page.
    void fullPathsCheckBoxIsForHtmlAlone() {
        auto w = NewWindow();
        const QString sample = QStringLiteral(VELK_SAMPLES "/cafe_1998-04.log");
        w->OnFilesDropped({QFile::encodeName(sample)});
        w->logList->item(0)->setCheckState(Qt::Checked);
        QSignalSpy ended(w.get(), &app::MainWindow::RunFinished);
        w->OnRunClicked();
        QVERIFY(ended.wait(60000));
        const QString folder = dir_->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray samples = QFileInfo(sample).absolutePath().toUtf8();
        for (const bool tick : {true, false}) {
            // What the dialog showed; checked once it is closed, so a failure never leaves it up.
            bool found = false, offAtOpening = false, greyedUnderCsv = false, liveUnderHtml = false;
            bool ticked = false;
            WhenModal<QFileDialog>([&](QFileDialog* dialog) {
                QComboBox* types = TypeBox(dialog, QStringLiteral("Textﾌｧｲﾙ(*.TXT)"));
                auto* box = dialog->findChild<QCheckBox*>();
                found = types != nullptr && box != nullptr && box->isVisible();
                if (!found) {
                    dialog->reject();
                    return;
                }
                offAtOpening = !box->isChecked();
                PickType(types, 4);  // CSV
                greyedUnderCsv = !box->isEnabled();
                PickType(types, 6);  // HTML
                liveUnderHtml = box->isEnabled();
                if (tick && QTest::qWaitForWindowActive(dialog)) {
                    // Its mnemonic; a button's mnemonic clicks it after a short flash.
                    QTest::keyClick(dialog->windowHandle(), Qt::Key_P, Qt::AltModifier);
                    for (int wait = 0; wait < 100 && !box->isChecked(); ++wait) QTest::qWait(10);
                }
                ticked = box->isChecked();
                TypeNameAndAccept(dialog, folder, tick ? "full" : "names");
            });
            w->OnSaveClicked();
            QVERIFY(found);
            QVERIFY(offAtOpening);
            QVERIFY(greyedUnderCsv);
            QVERIFY(liveUnderHtml);
            QCOMPARE(ticked, tick);
        }
        const QByteArray full = ReadAll(folder + "/full.html"),
                         names = ReadAll(folder + "/names.html");
        QVERIFY(full.startsWith("<!DOCTYPE html>") && names.startsWith("<!DOCTYPE html>"));
        QVERIFY(full.contains("<li>" + samples + "/cafe_1998-04.log</li>"));
        QVERIFY(names.contains("<li>cafe_1998-04.log</li>"));
        QVERIFY(!names.contains(samples));
    }

    // The open dialog opens again on the type last chosen.
    void openDialogReopensOnTheTypeLastChosen() {
        auto w = NewWindow();
        const QString log = dir_->filePath(QStringLiteral("MES_01.Log"));
        {
            QFile f(log);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            QComboBox* types = TypeBox(dialog, QStringLiteral("ﾛｸﾞﾌｧｲﾙ(*.LOG)"));
            QVERIFY(types != nullptr);
            PickType(types, 2);  // AirCraft97 ﾛｸﾞﾌｧｲﾙ
            TypeNameAndAccept(dialog, dir_->path(), QStringLiteral("MES_01.Log"));
        });
        w->OnOpenFileClicked();
        QCOMPARE(w->LogFileList().Count(), 1);
        int shown = -1;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            QComboBox* types = TypeBox(dialog, QStringLiteral("ﾛｸﾞﾌｧｲﾙ(*.LOG)"));
            shown = types != nullptr ? types->currentIndex() : -2;
            dialog->reject();
        });
        w->OnOpenFileClicked();
        QCOMPARE(shown, 2);
    }

    // Under a window manager whose maximised frame drops its borders: closing maximised stores
    // the place the window goes back to, the same at every start, and so does a plain close.
    void maximisedClosesKeepThePlace() {
        if (qEnvironmentVariableIsEmpty("VELK_WINDOW_MANAGER")) QSKIP("no window manager runs");
        const QByteArray stored = "[POS]\r\nTOP=80\r\nLEFT=100\r\nWIDTH=700\r\nHEIGHT=420\r\n";
        const QString iniPath = dir_->filePath(QStringLiteral("Velk.INI"));
        {
            QFile f(iniPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(stored);
        }
        for (const bool maximised : {true, true, false, true}) {
            auto w = NewWindow();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QTRY_VERIFY_WITH_TIMEOUT(w->geometry().topLeft() != w->pos(), 20000);  // framed
            QTest::qWait(200);
            if (maximised) {
                w->showMaximized();
                QTRY_VERIFY_WITH_TIMEOUT(w->isMaximized() && w->centralWidget()->width() > 700,
                                         20000);
                QTest::qWait(200);
            }
            w->close();
            const QByteArray ini = ReadAll(iniPath);
            QVERIFY2(ini.startsWith(stored), ini.constData());
        }
    }

    // A stored size larger than the screen is fitted to its available area, frame and all, so
    // every button shows.
    void storedSizeFitsTheScreen() {
        auto w = NewWindow("[POS]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=5000\r\nHEIGHT=5000\r\n");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QRect area = w->screen()->availableGeometry();
        QTRY_VERIFY2(area.contains(w->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(w->frameGeometry().x())
                                    .arg(w->frameGeometry().y())
                                    .arg(w->frameGeometry().width())
                                    .arg(w->frameGeometry().height())));
        QVERIFY(w->centralWidget()->width() > 632);
        for (QWidget* button :
             {static_cast<QWidget*>(w->closeButton), static_cast<QWidget*>(w->runButton)})
            QVERIFY(area.contains(QRect(button->mapToGlobal(QPoint()), button->size())));
        QVERIFY(
            area.contains(w->statusBar()->mapToGlobal(QPoint(0, w->statusBar()->height() - 1))));
    }

    // 参照 starts at the stored folder, else at the home folder, never at the root.
    void browseStartsAtTheStoredFolderElseHome() {
        const QString samples = QDir(QStringLiteral(VELK_SAMPLES "/aircraft")).absolutePath();
        struct Case {
            QByteArray ini;
            QString start;
        };
        const Case cases[] = {
            {{}, QDir::homePath()},
            {"[ENV]\r\nAC97=" + QFile::encodeName(samples) + "/\r\n", samples},
        };
        for (const Case& c : cases) {
            QFile::remove(dir_->filePath(QStringLiteral("Velk.INI")));
            auto w = NewWindow(c.ini);
            QString started;
            WhenModal<app::LogFolderDialog>([&](app::LogFolderDialog* folders) {
                WhenModal<QFileDialog>([&](QFileDialog* chooser) {
                    started = chooser->directory().absolutePath();
                    chooser->reject();
                });
                folders->browseButton->click();
                folders->cancelButton->click();
            });
            w->OnLogFolderClicked();
            QCOMPARE(started, c.start);
        }
    }

    // xdg-open's exit status tells whether the help text could be shown.
    // A message or a question names a path, which another user may have named: it shows as
    // written, never as markup (a picture the name points at is not loaded into the box).
    void messagesShowPathsAsWritten() {
        const QString picture = dir_->filePath(QStringLiteral("big.png"));
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture, "PNG"));
        const QString text = dir_->path() + QStringLiteral("/<img src=") + picture +
                             QStringLiteral(">.csv は既にあります。\n置き換えますか?");
        for (const bool ask : {true, false}) {
            std::optional<int> height;
            WhenModal<QMessageBox>([&height](QMessageBox* box) {
                if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    height = label->sizeHint().height();
                box->reject();
            });
            QWidget parent;
            if (ask)
                QVERIFY(!desktop_.Ask(&parent, text));
            else
                desktop_.ShowMessage(&parent, text, app::TDesktop::Icon::Error);
            QVERIFY(height.has_value());
            QVERIFY2(*height < 200, qPrintable(QStringLiteral("%1 pixels high").arg(*height)));
        }
    }

    void helpViewerOutcomeIsHeard() {
        const QByteArray path = qgetenv("PATH");
        struct Case {
            const char* opener;  // the body of the xdg-open found first, or none at all
            bool shown;
        };
        const Case cases[] = {{"exit 0", true}, {"exit 3", false}, {nullptr, false}};
        for (const Case& c : cases) {
            QTemporaryDir bin;
            const QString argument = bin.filePath(QStringLiteral("argument"));
            if (c.opener != nullptr) {
                QFile script(bin.filePath(QStringLiteral("xdg-open")));
                QVERIFY(script.open(QIODevice::WriteOnly));
                script.write("#!/bin/sh\nprintf %s \"$1\" >'" + QFile::encodeName(argument) +
                             "'\n" + c.opener + "\n");
                script.close();
                script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
            qputenv("PATH", QFile::encodeName(bin.path()));
            std::optional<bool> shown;
            QWidget parent;
            desktop_.OpenWithViewer(&parent, QStringLiteral("/opt/velk/Velk.Txt"),
                                    [&shown](bool outcome) { shown = outcome; });
            qputenv("PATH", path);
            QTRY_VERIFY_WITH_TIMEOUT(shown.has_value(), 20000);
            QCOMPARE(*shown, c.shown);
            if (c.opener != nullptr) QCOMPARE(ReadAll(argument), QByteArray("/opt/velk/Velk.Txt"));
        }
    }
};

QTEST_MAIN(DialogTest)
#include "window_dialogs_test.moc"
