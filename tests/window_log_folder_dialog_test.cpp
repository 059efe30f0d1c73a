// The log folder dialog offscreen, in the main window, driven by keys as a user would: the first
// arrow key in a list, OK by its mnemonic, where each opening stands, long paths in the fields,
// and a Wine prefix without the drive its registration names.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/log_folder_dialog.h"
#include "app/main_window.h"
#include "window_fake_desktop.h"

namespace {

int SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

}  // namespace

class LogFolderDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    TFakeDesktop desktop_;
    std::string found_;  // what the installation search finds

    std::unique_ptr<app::MainWindow> NewWindow(aircraft::TLogFolderBrowser::Environment browser) {
        app::SettingsEnvironment env = app::SystemEnvironment();
        env.Today = [this] { return desktop_.Day; };
        auto w = std::make_unique<app::MainWindow>(
            desktop_, QFile::encodeName(dir_->filePath("Velk.INI")).toStdString(), env, browser);
        w->show();
        return w;
    }
    std::unique_ptr<app::MainWindow> NewWindow() {
        aircraft::TLogFolderBrowser::Environment browser;
        browser.FindAirCraftFolder = [this] { return found_; };
        return NewWindow(browser);
    }
    static QString Samples() { return QDir(VELK_SAMPLES "/aircraft").absolutePath() + "/"; }

    // Opens the log folder dialog from the window, runs action once it is up and active, then
    // presses Cancel unless the action closed it.
    static void WhileOpen(app::MainWindow& w,
                          const std::function<void(app::LogFolderDialog*)>& action) {
        app::LogFolderDialog* d = w.logFolderDialog();
        QTimer::singleShot(0, d, [d, action] {
            if (!QTest::qWaitForWindowActive(d)) qWarning("the dialog did not become active");
            action(d);
            if (d->isVisible()) d->cancelButton->click();
        });
        w.OnLogFolderClicked();
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        desktop_ = TFakeDesktop();
        found_ = QFile::encodeName(Samples()).toStdString();
    }

    // A list given the focus chooses nothing; the first Down chooses its first row, the next
    // Down the second. Reordering keeps the chosen room the one the arrows go on from.
    void theFirstDownChoosesTheFirstRow() {
        auto w = NewWindow();
        QList<int> forumRows, roomRows;  // after the focus, then after each key
        QStringList chosen;
        WhileOpen(*w, [&](app::LogFolderDialog* d) {
            d->forumList->setFocus(Qt::TabFocusReason);
            forumRows << SelectedRow(d->forumList);
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(d->forumList, Qt::Key_Down);
                forumRows << SelectedRow(d->forumList);
            }
            QTest::keyClick(d->forumList, Qt::Key_Tab);
            if (QApplication::focusWidget() != d->roomList) return;
            roomRows << SelectedRow(d->roomList);
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(d->roomList, Qt::Key_Down);
                roomRows << SelectedRow(d->roomList);
                chosen << d->chosenFileLabel->toolTip();
            }
            d->descendingButton->click();  // MES_03 goes up to row 0, still chosen
            roomRows << SelectedRow(d->roomList);
            QTest::keyClick(d->roomList, Qt::Key_Down);
            roomRows << SelectedRow(d->roomList);
            chosen << d->chosenFileLabel->toolTip();
        });
        const QString ftest = Samples() + "Log/FTEST/";
        QCOMPARE(forumRows, (QList<int>{-1, 0, 1}));
        QCOMPARE(roomRows, (QList<int>{-1, 0, 1, 0, 1}));
        QCOMPARE(chosen,
                 (QStringList{ftest + "MES_01.LOG", ftest + "MES_03.LOG", ftest + "MES_01.LOG"}));
    }

    void okByItsMnemonic() {
        auto w = NewWindow();
        QString text;
        bool closed = false;
        WhileOpen(*w, [&](app::LogFolderDialog* d) {
            text = d->okButton->text();
            QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
            // A button pressed by its key is released a moment later, as a click is.
            closed = QTest::qWaitFor([d] { return !d->isVisible(); }, 2000);
        });
        QCOMPARE(text, QStringLiteral("&OK"));
        QVERIFY(closed);
        QCOMPARE(w->logFolderDialog()->result(), int(QDialog::Accepted));
        QCOMPARE(w->Ranges().AirCraftFolder, found_);
    }

    // The dialog is centred on the window at every opening, the first included: before it had
    // ever been shown its frame was not known, and it stood half a frame lower and to the right.
    void everyOpeningStandsInTheSamePlace() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QList<QRect> places, frames;
        for (int i = 0; i < 3; ++i)
            WhileOpen(*w, [&](app::LogFolderDialog* d) {
                places << d->geometry();
                frames << d->frameGeometry();
            });
        QCOMPARE(places.size(), 3);
        QCOMPARE(places[0], places[1]);
        QCOMPARE(places[1], places[2]);
        const QPoint off = frames[0].center() - w->frameGeometry().center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1 px right, %2 px down of the window's centre")
                                .arg(off.x())
                                .arg(off.y())));
    }

    // A path longer than its field is cut in the middle: its start and the file's name show, and
    // the tooltip holds it whole.
    void longPathsAreCutInTheMiddle() {
        const QString deep = dir_->filePath(
            "a folder with a rather long name/and another one below it/and one more/ac97");
        QVERIFY(QDir().mkpath(deep + "/Log/FTEST"));
        for (const char* name : {"Global.Dat", "FLIST.DAT"})
            QVERIFY(QFile::copy(Samples() + name, deep + "/" + name));
        QVERIFY(QFile::copy(Samples() + "Log/FTEST/MES_01.LOG", deep + "/Log/FTEST/MES_01.LOG"));
        found_ = QFile::encodeName(deep + "/").toStdString();
        auto w = NewWindow();
        QString shownFile, tipFile, shownFolder, tipFolder;
        int fileWidth = 0, folderWidth = 0;
        WhileOpen(*w, [&](app::LogFolderDialog* d) {
            d->forumList->topLevelItem(0)->setSelected(true);
            d->roomList->topLevelItem(0)->setSelected(true);
            shownFile = d->chosenFileLabel->text();
            tipFile = d->chosenFileLabel->toolTip();
            fileWidth = d->chosenFileLabel->fontMetrics().horizontalAdvance(shownFile);
            shownFolder = d->mainFolderLabel->text();
            tipFolder = d->mainFolderLabel->toolTip();
            folderWidth = d->mainFolderLabel->fontMetrics().horizontalAdvance(shownFolder);
            QVERIFY(fileWidth < d->chosenFileLabel->contentsRect().width());
            QVERIFY(folderWidth < d->mainFolderLabel->contentsRect().width());
            // Written to $VELK_SCREENSHOTS when it is set, to be looked at.
            const QByteArray out = qgetenv("VELK_SCREENSHOTS");
            if (!out.isEmpty())
                QVERIFY(
                    d->grab().save(QFile::decodeName(out) + "/log-folder-dialog-long-path.png"));
        });
        const QString file = deep + "/Log/FTEST/MES_01.LOG";
        QCOMPARE(tipFile, file);
        QVERIFY2(shownFile.contains(QChar(0x2026)), qPrintable(shownFile));
        QVERIFY(shownFile.startsWith(dir_->path().left(5)));
        QVERIFY(shownFile.endsWith(QStringLiteral("/FTEST/MES_01.LOG")));
        QCOMPARE(tipFolder, QStringLiteral("AirCraft 97本体ﾌｫﾙﾀﾞ\n") + deep + "/");
        QVERIFY(shownFolder.contains(QChar(0x2026)));
        QVERIFY(shownFolder.endsWith(QStringLiteral("/ac97/")));
    }

    // $WINEPREFIX without the drive its registration names: the window says which drive, the
    // folder field stays empty, and nothing is said of Global.Dat.
    void aPrefixWithoutItsDriveIsSaid() {
        const QString prefix = dir_->filePath("prefix");
        QVERIFY(QDir().mkpath(prefix + "/dosdevices"));
        QFile reg(prefix + "/system.reg");
        QVERIFY(reg.open(QIODevice::WriteOnly));
        reg.write(
            "WINE REGISTRY Version 2\n\n"
            "[Software\\\\Classes\\\\AirCraft.Application\\\\Clsid] 1\n@=\"{AC}\"\n"
            "[Software\\\\Classes\\\\CLSID\\\\{AC}\\\\LocalServer32] 1\n"
            "@=\"C:\\\\AC97\\\\AIRCRAFT.EXE\"\n");
        reg.close();
        const QByteArray saved = qgetenv("WINEPREFIX");
        qputenv("WINEPREFIX", QFile::encodeName(prefix));
        auto w = NewWindow(aircraft::TLogFolderBrowser::WineEnvironment(nullptr));
        if (saved.isEmpty())
            qunsetenv("WINEPREFIX");
        else
            qputenv("WINEPREFIX", saved);
        QString folder;
        int forums = -1;
        WhileOpen(*w, [&](app::LogFolderDialog* d) {
            folder = d->mainFolderLabel->text();
            forums = d->forumList->topLevelItemCount();
        });
        QVERIFY(folder.isEmpty());
        QCOMPARE(forums, 0);
        QCOMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(desktop_.Messages[0].first,
                 QStringLiteral("ドライブ C: がWineプレフィックス %1/ にありません.").arg(prefix));
    }
};

QTEST_MAIN(LogFolderDialogTest)
#include "window_log_folder_dialog_test.moc"
