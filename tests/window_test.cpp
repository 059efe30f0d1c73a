// The window offscreen, driven as a user would: drops, check marks, the buttons, the keys of the
// result view, the period dialog and the settings across two windows. The desktop is a fake, so
// dialogs and message boxes answer from the test.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedBarSeries>
#include <QStatusBar>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "app/chart_panel.h"
#include "app/fonts.h"
#include "app/install_paths.h"
#include "app/log_folder_dialog.h"
#include "app/main_window.h"
#include "app/period_dialog.h"
#include "app/result_view.h"
#include "app/single_instance.h"
#include "app/tally_job.h"
#include "bench/log_generator.h"
#include "exports/chart_data.h"
#include "sjis/convert.h"
#include "window_fake_desktop.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Sjis(const char* utf8) { return QByteArray::fromStdString(sjis::Cp932(utf8)); }

// Three posts whose handles show only if every code is shown as its character: 髙橋 with the
// NEC-selected 髙 (EE E0), ≒あ with the NEC row 13 ≒ (87 90), and an unassigned pair (85 40).
const QByteArray kNamesLog(
    "00001/00003 TKH00001  \xee\xe0\x8b\xb4             first\r\n"
    "( 1)   98/04/01 09:15\r\n"
    "one two three\r\n"
    "00002/00003 NRE00002  \x87\x90\x82\xa0             second\r\n"
    "( 1)   98/04/02 10:00\r\n"
    "four five\r\n"
    "00003/00003 BAD00003  x\x85\x40y             third\r\n"
    "( 1)   98/04/03 11:00\r\n"
    "six\r\n");

// Drops urls on the list as a file manager does: enter, move, drop on its viewport.
void DropFiles(QListWidget* list, const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    QWidget* target = list->viewport();
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    delete mime;
}

QStringList ListTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "[x]" : "[ ]");
    return out;
}

// Runs action once the modal dialog is up, then presses its OK or Cancel.
void WhenShown(app::PeriodDialog* dialog, std::function<void()> action, bool ok) {
    QTimer::singleShot(0, dialog, [dialog, action, ok] {
        action();
        if (ok)
            dialog->okButton->click();
        else
            dialog->cancelButton->click();
    });
}

// A log of n posts by n members, one line each: a report longer than the view.
void WriteManyMembersLog(const QString& path, int n) {
    QByteArray log;
    for (int i = 0; i < n; ++i) {
        log += QStringLiteral("%1/09999 MBR%2  %3 title\r\n")
                   .arg(i + 1, 5, 10, QLatin1Char('0'))
                   .arg(i, 5, 10, QLatin1Char('0'))
                   .arg(QStringLiteral("handle%1").arg(i), -16)
                   .toLatin1();
        log += Sjis("( 1)   98/04/01 09:15  （1行）\r\n本文です\r\n");
    }
    WriteAll(path, log);
}

// What a label or a tip shows of text in format: AutoText as Qt decides it (a tip always does).
QString Rendered(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Waits for the window's run to end: it goes on a thread of its own.
bool WaitForRun(app::MainWindow* w) {
    if (!w->Running()) return true;
    QSignalSpy ended(w, &app::MainWindow::RunFinished);
    return ended.wait(60000);
}

// Records every enabled/disabled change of the widgets it watches, and every time one shows.
class TEnabledSpy : public QObject {
public:
    int Changes = 0;
    int Shows = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) ++Changes;
        if (event->type() == QEvent::Show) ++Shows;
        return false;
    }
};

// Holds a run at its first quote test until opened: a run exactly as long as a test needs.
class TGate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class TGatedMatcher : public engine::TQuoteMatcher {
public:
    TGatedMatcher(TGate& gate, std::unique_ptr<engine::TQuoteMatcher> inner)
        : gate_(gate), inner_(std::move(inner)) {}
    int32_t Match(std::string_view line) const override {
        gate_.Wait();
        return inner_->Match(line);
    }

private:
    TGate& gate_;
    std::unique_ptr<engine::TQuoteMatcher> inner_;
};

// The window's own quote test behind gate.
app::TTallyJob::TMatcherFactory GatedMatcher(TGate& gate) {
    return [&gate](const std::string& pattern) -> std::unique_ptr<engine::TQuoteMatcher> {
        return std::make_unique<TGatedMatcher>(gate, app::TTallyJob::PatternMatcher()(pattern));
    };
}

// Types text as a keyboard layout that has its characters would: one key press per character.
void TypeText(QWidget* target, const QString& text) {
    for (const char32_t code : text.toUcs4()) {
        const QString c = QString::fromUcs4(&code, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c);
        QApplication::sendEvent(target, &release);
    }
}

// Checks the heatmap shown against the chart data: each cell's colour at its centre and near
// its edges (no band of white between days or hours at any size), and the tip pointing at it
// shows. Returns the number of cells with posts.
int HeatmapCells(app::TChartPanel* panel, const exports::THeatmap& map) {
    QChart* chart = panel->view->chart();
    const QRectF plot = chart->plotArea();
    const QImage shown = panel->view->grab().toImage();
    const double cw = plot.width() / 24, ch = plot.height() / 7;
    int withPosts = 0;
    for (size_t wd = 0; wd < 7; ++wd)
        for (size_t h = 0; h < 24; ++h) {
            const QColor expected(
                QString::fromStdString(exports::HeatColour(map, map.Posts[wd][h])));
            const QRectF cell(plot.left() + cw * static_cast<double>(h),
                              plot.top() + ch * static_cast<double>(wd), cw, ch);
            const QPoint view = panel->view->mapFromScene(chart->mapToScene(cell.center()));
            const QPoint dx(static_cast<int>(cw / 2) - 2, 0), dy(0, static_cast<int>(ch / 2) - 2);
            for (const QPoint& at : {view, view - dx, view + dx, view - dy, view + dy}) {
                const QPoint px = at * shown.devicePixelRatio();
                if (shown.pixelColor(px) != expected) {
                    qWarning() << "cell" << wd << h << "at" << at << shown.pixelColor(px)
                               << expected;
                    return -1;
                }
            }
            if (map.Posts[wd][h] == 0) continue;
            ++withPosts;
            QTest::mouseMove(panel->view->viewport(), view);
            const QString tip = QString::fromStdString(exports::HeatCellTip(map, wd, h));
            if (panel->LastTip() != tip) {
                qWarning() << "tip" << panel->LastTip() << "for" << tip;
                return -1;
            }
        }
    return withPosts;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString ini_;
    TFakeDesktop desktop_;
    std::string found_;  // what the installation search finds

    std::unique_ptr<app::MainWindow> NewWindow() {
        app::SettingsEnvironment env = app::SystemEnvironment();
        env.Today = [this] { return desktop_.Day; };
        aircraft::TLogFolderBrowser::Environment browser;
        browser.FindAirCraftFolder = [this] { return found_; };
        auto w = std::make_unique<app::MainWindow>(desktop_, QFile::encodeName(ini_).toStdString(),
                                                   env, browser);
        w->show();
        return w;
    }
    QString Sample(const char* name) { return QStringLiteral(VELK_SAMPLES "/") + name; }

    // Each chart of the run in the window at its size, and as saved; written to
    // $VELK_SCREENSHOTS when it is set. Every chart is drawn.
    void ChartShots(app::MainWindow& w, const QString& name) {
        const QByteArray out = qgetenv("VELK_SCREENSHOTS");
        w.lowerTabs->setCurrentWidget(w.chartPanel);
        for (int k = 0; k < app::kChartKinds; ++k) {
            w.chartPanel->chooser->setCurrentIndex(k);
            QVERIFY(!w.chartPanel->view->chart()->axes().isEmpty());
            QTest::qWait(20);  // the labels chosen for the chart's size are laid out
            const QPixmap shown = w.grab();
            const auto kind = static_cast<app::TChartKind>(k);
            const QByteArray png =
                app::ChartPicture(w.chartPanel->Data(), kind, app::TPictureFormat::Png);
            QImage saved;
            QVERIFY(saved.loadFromData(png, "PNG"));
            QCOMPARE(saved.width(), 960);
            if (out.isEmpty()) continue;
            const QString base =
                QFile::decodeName(out) + QStringLiteral("/chart-%1-%2").arg(name).arg(k);
            QVERIFY(shown.save(base + "-window.png"));
            QVERIFY(saved.save(base + "-saved.png"));
            QFile svg(base + "-saved.svg");
            QVERIFY(svg.open(QIODevice::WriteOnly));
            svg.write(app::ChartPicture(w.chartPanel->Data(), kind, app::TPictureFormat::Svg));
        }
        w.chartPanel->chooser->setCurrentIndex(0);
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        ini_ = dir_->filePath("Velk.INI");
        desktop_ = TFakeDesktop();
        found_.clear();
    }

    // Without IPAGothic the report takes another monospaced Japanese face that is installed,
    // before the font matcher's choice, which is as a rule proportional.
    void fixedFaceFallsBackToAMonospacedJapaneseFace() {
        const struct {
            QStringList installed;
            QString chosen;
        } cases[] = {
            {{"DejaVu Sans", "IPAPGothic", "IPAGothic", "VL Gothic"}, "IPAGothic"},
            {{"Noto Sans CJK JP", "VL Gothic", "Noto Sans Mono CJK JP"}, "Noto Sans Mono CJK JP"},
            {{"VL PGothic", "vl gothic"}, "VL Gothic"},
            {{"TakaoPGothic", "TakaoGothic", "Ume Gothic"}, "TakaoGothic"},
            {{"IPAPGothic", "Noto Sans CJK JP", "VL PGothic", "DejaVu Sans Mono"}, ""},
            {{}, ""},
        };
        for (const auto& c : cases) QCOMPARE(app::ChooseFixedFamily(c.installed), c.chosen);
    }

    void fontsResolveToIpaFaces() {
        QVERIFY2(app::FixedFontResolved(), "IPAGothic is missing: install fonts-ipafont-gothic");
        QCOMPARE(QFontInfo(app::ProportionalFont()).family(), QStringLiteral("IPAPGothic"));
        auto w = NewWindow();
        QCOMPARE(QFontInfo(w->resultView->font()).family(), QStringLiteral("IPAGothic"));
        // Columns line up: every half-width glyph one column, every full-width glyph two.
        const QFontMetrics m(w->resultView->font());
        QCOMPARE(m.horizontalAdvance('i'), m.horizontalAdvance('W'));
        QCOMPARE(m.horizontalAdvance(QStringLiteral("順")), 2 * m.horizontalAdvance('W'));
        QCOMPARE(m.horizontalAdvance(QStringLiteral("ｱ")), m.horizontalAdvance('W'));
    }

    void layoutAndCaptions() {
        auto w = NewWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Ｖｅｌｋ  Tarnel"));
        QCOMPARE(w->centralWidget()->size(), QSize(632, 367));
        QCOMPARE(w->logList->geometry(), QRect(64, 0, 313, 73));
        // The lower area where the view stood; the view, the charts, the posts and the words
        // its tabs.
        QCOMPARE(w->lowerTabs->geometry(), QRect(0, 125, 632, 242));
        QCOMPARE(w->lowerTabs->count(), 4);
        QCOMPARE(w->lowerTabs->tabText(0), QStringLiteral("集計結果"));
        QCOMPARE(w->lowerTabs->tabText(1), QStringLiteral("グラフ"));
        QCOMPARE(w->lowerTabs->tabText(2), QStringLiteral("発言"));
        QCOMPARE(w->lowerTabs->tabText(3), QStringLiteral("ことば"));
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->resultView));
        QCOMPARE(w->runButton->text(), QStringLiteral("実行(&E)"));
        // Half-width, as the dialogs' ｷｬﾝｾﾙ.
        QCOMPARE(w->cancelButton->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        QVERIFY(!w->progressPanel->isVisible());
        QCOMPARE(w->uncheckButton->toolTip(), QStringLiteral("選択されているﾛｸﾞﾌｧｲﾙのﾁｪｯｸを解除"));
        QVERIFY(w->resultView->toolTip().isEmpty());
        QVERIFY(w->logFolderButton->isEnabled());
        // Resizable from the default size up, and maximisable.
        QVERIFY(!(w->windowFlags() & Qt::CustomizeWindowHint));
        QCOMPARE(w->minimumSizeHint().width(), 632);
        // The note line under the client area.
        QCOMPARE(w->minimumSizeHint().height(),
                 367 + w->menuBar()->height() + w->statusBar()->height());
        QVERIFY(w->maximumWidth() > 4000);
        // First start: the defaults.
        QCOMPARE(w->patternEdit->text(), QStringLiteral("^[ 　]*[>|＞｜》〉≫].*$"));
        QCOMPARE(w->dateRangeLabel->text(), QStringLiteral("1987/04/01～1999/03/31"));
        QCOMPARE(w->numberRangeLabel->text(), QStringLiteral("#00001～#65000"));
        QCOMPARE(w->kindButtons->checkedId(), 0);
        QCOMPARE(w->periodButtons->checkedId(), 0);
        QCOMPARE(w->pos(), QPoint(0, 0));
        // Tab order from the run button on.
        QCOMPARE(w->runButton->nextInFocusChain(),
                 static_cast<QWidget*>(w->kindButtons->button(0)));
    }

    // The whole workflow: drop, check, run, save, close, reopen.
    void workflowMatchesCommandLineAndSurvivesRestart() {
        const QString cafe = Sample("cafe_1998-04.log"), gear = Sample("gear_1998-05.log");
        QByteArray savedIni;
        {
            auto w = NewWindow();
            DropFiles(w->logList, {cafe, gear});
            QCOMPARE(ListTexts(w->logList), (QStringList{cafe + "[ ]", gear + "[ ]"}));
            w->logList->item(1)->setCheckState(Qt::Checked);
            QTest::mouseClick(w->runButton, Qt::LeftButton);
            QVERIFY(WaitForRun(w.get()));
            QVERIFY(desktop_.Messages.empty());

            QProcess tally;
            const QString expectedFile = dir_->filePath("cli.txt");
            tally.start(VELK_TALLY, {"-o", expectedFile, gear});
            QVERIFY(tally.waitForFinished(30000));
            QCOMPARE(tally.exitCode(), 0);
            const QString stdoutText = QString::fromUtf8(tally.readAllStandardOutput());
            QCOMPARE(w->resultView->toPlainText(),
                     stdoutText);  // the lines, then the closing empty line
            QCOMPARE(w->resultView->verticalScrollBar()->value(), 0);

            const QString saved = dir_->filePath("report.txt");
            desktop_.Choices.push_back({saved, 0});
            QTest::mouseClick(w->saveButton, Qt::LeftButton);
            QCOMPARE(ReadAll(saved), ReadAll(expectedFile));
            QVERIFY(!ReadAll(saved).isEmpty());

            w->patternEdit->setText("^#");  // typed, never applied: not saved
            w->close();
            savedIni = ReadAll(ini_);
        }
        QByteArray expected =
            "[POS]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=632\r\nHEIGHT=367\r\n[ENV]\r\nAC97=\r\nQUOTE=" +
            Sjis("^[ 　]*[>|＞｜》〉≫].*$") + "\r\nLOGFILE01=" + QFile::encodeName(cafe) +
            "\r\nLOGFILE02=" + QFile::encodeName(gear) + "\r\n";
        for (int n = 3; n <= 10; ++n) expected += QStringLiteral("LOGFILE%1=\r\n").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
        expected += "[DATE]\r\nFROM=1987/04/01\r\nTO=1999/03/31\r\n[NUMBER]\r\nFROM=00001\r\nTO=65000\r\n";
        QCOMPARE(savedIni, expected);

        auto again = NewWindow();
        QCOMPARE(ListTexts(again->logList), (QStringList{cafe + "[ ]", gear + "[ ]"}));
        QCOMPARE(again->patternEdit->text(), QStringLiteral("^[ 　]*[>|＞｜》〉≫].*$"));
        QCOMPARE(again->numberRangeLabel->text(), QStringLiteral("#00001～#65000"));
    }

    // Handles with codes that share a character, and an unassigned pair: shown as their
    // characters, saved as velk-tally saves them; an edited row keeps the bytes not changed.
    void everyCodeShownAndSavedAsTheCommandLineSavesIt() {
        const QString log = dir_->filePath("names.log");
        WriteAll(log, kNamesLog);
        auto w = NewWindow();
        w->OnFilesDropped({QFile::encodeName(log)});
        w->logList->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(desktop_.Messages.empty());

        QProcess tally;
        const QString expectedFile = dir_->filePath("cli.txt");
        tally.start(VELK_TALLY, {"-o", expectedFile, log});
        QVERIFY(tally.waitForFinished(30000));
        QCOMPARE(tally.exitCode(), 0);
        const QString shown = w->resultView->toPlainText();
        QCOMPARE(shown, QString::fromUtf8(tally.readAllStandardOutput()));
        QVERIFY(shown.contains(QStringLiteral("TKH00001 髙橋 ")));
        QVERIFY(shown.contains(QStringLiteral("NRE00002 ≒あ ")));
        QVERIFY(shown.contains(QStringLiteral("BAD00003 x\uFFFDy ")));

        const QString saved = dir_->filePath("report.txt");
        desktop_.Choices.push_back({saved, 0});
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        const QByteArray cli = ReadAll(expectedFile);
        QVERIFY(cli.contains("\xee\xe0\x8b\xb4"));
        QCOMPARE(ReadAll(saved), cli);

        // Edited: "!" typed at the end of the rows of 髙橋 and of the unassigned pair.
        QByteArray expected = cli;
        app::TResultView* v = w->resultView;
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        for (const char* id : {"TKH00001", "BAD00003"}) {
            QTextCursor at = v->document()->find(QString::fromLatin1(id));
            QVERIFY(!at.isNull());
            at.movePosition(QTextCursor::EndOfBlock);
            v->setTextCursor(at);
            QTest::keyClick(v, Qt::Key_Exclam);
            expected.insert(expected.indexOf("\r\n", expected.indexOf(id)), "!");
        }
        QVERIFY(v->toPlainText().contains(QStringLiteral("髙橋 ")));
        desktop_.Choices.push_back({saved, 0});
        desktop_.Answers.push_back(true);  // replace the file
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        QCOMPARE(ReadAll(saved), expected);
    }

    // Handles holding control bytes and markup: every chart saved as SVG is well-formed XML
    // (XML 1.0 has no place for most control characters), the markup kept as text.
    void chartsOfHostileHandlesSaveAsWellFormedSvg() {
        const QString log = dir_->filePath("hostile.log");
        // Handles of 16 bytes: "a ESC [31m<b>& BEL" and "NUL VT FF </svg>", padded.
        static const char kLog[] =
            "00001/00002 ESC00001  a\x1b[31m<b>&\x07      title\x01\r\n"
            "( 1)   98/04/01 09:15\r\n"
            "one two three\r\n"
            "00002/00002 NUL00002  \x00\x0b\x0c</svg>        second\r\n"
            "( 1)   98/04/02 10:00\r\n"
            "four five\r\n";
        WriteAll(log, QByteArray(kLog, sizeof kLog - 1));
        auto w = NewWindow();
        w->OnFilesDropped({QFile::encodeName(log)});
        w->logList->item(0)->setCheckState(Qt::Checked);
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QString texts;
        for (int k = 0; k < app::kChartKinds; ++k) {
            const QByteArray svg = app::ChartPicture(
                w->chartPanel->Data(), static_cast<app::TChartKind>(k), app::TPictureFormat::Svg);
            QXmlStreamReader xml(svg);
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::Characters) texts += xml.text();
            QVERIFY2(!xml.hasError(), qPrintable(QStringLiteral("chart %1: %2 (line %3)")
                                                     .arg(k)
                                                     .arg(xml.errorString())
                                                     .arg(xml.lineNumber())));
        }
        QVERIFY(texts.contains(QStringLiteral("[31m<b>&")));
        QVERIFY(texts.contains(QStringLiteral("</svg>")));
        // Pointing at the member's bar: the tip shows the name as written too.
        w->lowerTabs->setCurrentWidget(w->chartPanel);
        w->chartPanel->chooser->setCurrentIndex(2);
        auto* members = qobject_cast<QHorizontalStackedBarSeries*>(
            w->chartPanel->view->chart()->series().value(0));
        QVERIFY(members != nullptr);
        emit members->barSets()[0]->hovered(true, 1);  // the first member, at the top
        QVERIFY(w->chartPanel->LastTip().contains(QStringLiteral("<b>&")));
        const QString tip = QToolTip::text();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))  // as the tip's label decides
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QVERIFY2(shown.toPlainText().contains(QStringLiteral("[31m<b>&")), qPrintable(tip));
    }

    void runWithNothingCheckedKeepsThePreviousReport() {
        auto w = NewWindow();
        w->OnFilesDropped({QFile::encodeName(Sample("cafe_1998-04.log"))});
        w->logList->item(0)->setCheckState(Qt::Checked);
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        const QString report = w->resultView->toPlainText();
        QVERIFY(report.startsWith(QStringLiteral("【発言文字数順集計】")));
        QTest::mouseClick(w->uncheckAllButton, Qt::LeftButton);  // 全消去
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        QCOMPARE(desktop_.Beeps, 1);
        QCOMPARE(desktop_.Messages.back().first, QStringLiteral("集計対象がチェックされていません"));
        QCOMPARE(w->resultView->toPlainText(), report);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void runErrorEndsInTheGeneralHandlerWithADot() {
        auto w = NewWindow();
        const QByteArray missing = QFile::encodeName(dir_->filePath("gone.log"));
        w->OnFilesDropped({missing});
        w->logList->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        QCOMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(desktop_.Messages[0].first,
                 QStringLiteral("ﾌｧｲﾙ %1 は開けません.").arg(QFile::decodeName(missing)));
        QCOMPARE(desktop_.Messages[0].second, app::TDesktop::Icon::Error);
        QCOMPARE(w->resultView->LineCount(), size_t(0));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(w->runButton->isEnabled());
    }

    // A bad date in a log names the file as the list shows it (a CP932 name converted) and the
    // date line's line.
    void badDateInALogNamesTheFileAndTheLine() {
        auto w = NewWindow();
        const QByteArray path = QFile::encodeName(dir_->path()) + "/" + Sjis("会議室.log");
        {
            std::FILE* raw = std::fopen(path.constData(), "wb");
            QVERIFY(raw != nullptr);
            const QByteArray log = kNamesLog +
                                   "00004/00004 BAD00004  bad              title\r\n"
                                   "( 1)   98/02/30 10:00\r\nbody\r\n";
            QCOMPARE(std::fwrite(log.constData(), 1, log.size(), raw), size_t(log.size()));
            std::fclose(raw);
        }
        w->OnFilesDropped({path});
        w->logList->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        QCOMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(
            desktop_.Messages[0].first,
            QStringLiteral(
                "'98/02/30 10:00:00' は日付または時刻ではありません (%1/会議室.log の 11 行目)")
                .arg(dir_->path()));
        QCOMPARE(desktop_.Messages[0].second, app::TDesktop::Icon::Error);
    }

    void listButtonsAndSortKeepRowsAndMarks() {
        auto w = NewWindow();
        const QString b = dir_->filePath("b.log"), a = dir_->filePath("a.log"), d = dir_->filePath("d.log");
        w->OnFilesDropped({QFile::encodeName(b), QFile::encodeName(a), QFile::encodeName(d)});
        w->OnFilesDropped(
            {QFile::encodeName(dir_->path() + "/./a.log")});  // the same file: ignored
        w->logList->item(0)->setCheckState(Qt::Checked);
        w->logList->item(2)->setCheckState(Qt::Checked);
        w->logList->setCurrentRow(1);
        QTest::mouseClick(w->sortButton, Qt::LeftButton);  // SORT
        QCOMPARE(ListTexts(w->logList), (QStringList{a + "[ ]", b + "[x]", d + "[x]"}));
        QCOMPARE(w->logList->currentRow(), 1);
        // Space toggles the selected entry's mark.
        w->logList->setFocus();
        QTest::keyClick(w->logList, Qt::Key_Space);
        QCOMPARE(w->LogFileList().Entries()[1].Checked, false);
        QTest::mouseClick(w->checkAllButton, Qt::LeftButton);  // 全選択
        QCOMPARE(w->LogFileList().CheckedPaths().size(), size_t(3));
        w->logList->setCurrentRow(0);
        QTest::mouseClick(w->uncheckButton, Qt::LeftButton);  // 取消
        QCOMPARE(ListTexts(w->logList), (QStringList{a + "[ ]", b + "[x]", d + "[x]"}));
        QTest::mouseClick(w->deleteButton, Qt::LeftButton);  // 削除
        QCOMPARE(ListTexts(w->logList), (QStringList{b + "[x]", d + "[x]"}));
        QTest::mouseClick(w->deleteButton,
                          Qt::LeftButton);  // nothing selected now: nothing happens
        QCOMPARE(w->logList->count(), 2);
        // A drop after SORT still reaches the list.
        DropFiles(w->logList, {a});
        QCOMPARE(w->logList->count(), 3);
    }

    void patternApplyAcceptsOrRestores() {
        auto w = NewWindow();
        w->patternEdit->setText("^#");
        QTest::mouseClick(w->patternApplyButton, Qt::LeftButton);
        QCOMPARE(w->Pattern().QuotePattern(), std::string("^#"));
        QVERIFY(desktop_.Messages.empty());
        w->patternEdit->setText("[");
        QTest::mouseClick(w->patternApplyButton, Qt::LeftButton);
        QCOMPARE(desktop_.Beeps, 1);
        QCOMPARE(desktop_.Messages.back().first, QStringLiteral("正規表現が不正です"));
        QCOMPARE(w->patternEdit->text(), QStringLiteral("^#"));
        QCOMPARE(w->Pattern().Matcher().Match("# quoted"), 1);
        QCOMPARE(w->Pattern().Matcher().Match("plain"), 0);
        // A character without a CP932 form is refused the same way.
        w->patternEdit->setText(QStringLiteral("^\U0001F600"));
        QTest::mouseClick(w->patternApplyButton, Qt::LeftButton);
        QCOMPARE(desktop_.Beeps, 2);
        QCOMPARE(w->patternEdit->text(), QStringLiteral("^#"));
        // Pasted lines: only the first stays.
        w->patternEdit->setText("^a\nb");
        QCOMPARE(w->patternEdit->text(), QStringLiteral("^a"));
    }

    // The pattern shown in the edit comes back with its stored bytes where it was not changed:
    // 髙 stored as EE E0 stays so (typed, it would be FB FC), an unassigned pair stays.
    void storedPatternKeepsItsBytesWhenApplied() {
        struct Case {
            QByteArray stored;
            QString typed;  // empty: applied as shown
            std::string want;
        } cases[] = {
            {"^\xee\xe0", "", "^\xee\xe0"},
            {"^\xee\xe0", QStringLiteral("^髙橋"), "^\xee\xe0\x8b\xb4"},
            {"^\xee\xe0", QStringLiteral("^≒"), "^\x81\xe0"},  // typed: the preferred code
            {"^\x87\x90\x85\x40", "", "^\x87\x90\x85\x40"},
        };
        for (const Case& c : cases) {
            WriteAll(ini_, "[ENV]\r\nQUOTE=" + c.stored + "\r\n");
            auto w = NewWindow();
            QVERIFY(desktop_.Messages.empty());
            QCOMPARE(w->Pattern().QuotePattern(), c.stored.toStdString());
            if (!c.typed.isEmpty()) w->patternEdit->setText(c.typed);
            QTest::mouseClick(w->patternApplyButton, Qt::LeftButton);
            QCOMPARE(desktop_.Beeps, 0);
            QVERIFY2(w->Pattern().QuotePattern() == c.want,
                     (c.stored.toHex() + " " + c.typed.toUtf8()).constData());
        }
    }

    void storedPatternRejectedFallsBackToDefault() {
        WriteAll(ini_, "[ENV]\r\nQUOTE=[\r\n[NUMBER]\r\nFROM=00100\r\n");
        auto w = NewWindow();
        QCOMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(desktop_.Messages[0].second, app::TDesktop::Icon::Error);
        QCOMPARE(w->patternEdit->text(), QStringLiteral("^[ 　]*[>|＞｜》〉≫].*$"));
        QCOMPARE(w->numberRangeLabel->text(),
                 QStringLiteral("#00100～#65000"));  // the load went on
        QCOMPARE(w->kindButtons->checkedId(), 0);
        QVERIFY(w->Pattern().Matcher().Match("> q") > 0);
    }

    // The logs given on the command line or by a later start are checked as they come, so the
    // first 実行 tallies them; logs stored or dropped keep their marks. Paths too long for the
    // list lose their middle, not the file name; the tooltip shows them whole.
    void givenPathsAreCheckedAndShownWhole() {
        const QString cafe = Sample("cafe_1998-04.log"), gear = Sample("gear_1998-05.log");
        QVERIFY(
            QDir().mkpath(dir_->filePath("a/rather/long/folder/name/that/the/list/cannot/show")));
        const QString deep =
            dir_->filePath("a/rather/long/folder/name/that/the/list/cannot/show/MES_01.LOG");
        QVERIFY(QFile::copy(cafe, deep));
        WriteAll(ini_, "[ENV]\r\nLOGFILE01=" + QFile::encodeName(cafe) +
                           "\r\nLOGFILE02=" + QFile::encodeName(gear) + "\r\n");
        auto w = NewWindow();
        QCOMPARE(ListTexts(w->logList), (QStringList{cafe + "[ ]", gear + "[ ]"}));
        w->OnPathsGiven({QFile::encodeName(gear), QFile::encodeName(deep)});
        QCOMPARE(ListTexts(w->logList), (QStringList{cafe + "[ ]", gear + "[x]", deep + "[x]"}));
        QCOMPARE(w->LogFileList().CheckedPaths(),
                 (std::vector<std::string>{QFile::encodeName(gear).toStdString(),
                                           QFile::encodeName(deep).toStdString()}));
        w->OnFilesDropped({QFile::encodeName(dir_->filePath("dropped.log"))});
        QCOMPARE(w->logList->item(3)->checkState(), Qt::Unchecked);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(desktop_.Messages.empty());
        QVERIFY(w->resultView->toPlainText().contains(QStringLiteral("ひばり")));

        // The row is as wide as the list, not as its text, which is cut in the middle.
        QCOMPARE(w->logList->textElideMode(), Qt::ElideMiddle);
        QVERIFY(QFontMetrics(w->logList->font()).horizontalAdvance(deep) >
                w->logList->viewport()->width());
        QCOMPARE(w->logList->visualItemRect(w->logList->item(2)).width(),
                 w->logList->viewport()->width());
        QVERIFY(!w->logList->horizontalScrollBar()->isVisible());
        QVERIFY(w->logList->item(2)->toolTip().startsWith(deep + QLatin1Char('\n')));
        QCOMPARE(w->logList->item(3)->toolTip(), dir_->filePath("dropped.log"));
        const QByteArray out = qgetenv("VELK_SCREENSHOTS");
        if (!out.isEmpty()) QVERIFY(w->grab().save(QFile::decodeName(out) + "/list-elided.png"));
    }

    void windowPositionIsCorrected() {
        WriteAll(ini_, "[POS]\r\nTOP=5000\r\nLEFT=0x20\r\n");
        auto w = NewWindow();
        QCOMPARE(w->pos(), QPoint(32, 50));
    }

    void saveAsksBeforeReplacingAndNeverWithoutLines() {
        auto w = NewWindow();
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        QVERIFY(desktop_.Dialogs.empty());  // no lines: no dialog
        w->resultView->Append("report line  ");
        const QString target = dir_->filePath("old.log");
        WriteAll(target, "source log\r\n");
        desktop_.Choices.push_back({target, 1});
        desktop_.Answers.push_back(false);
        w->OnSaveClicked();
        QCOMPARE(desktop_.Questions.size(), 1);
        QCOMPARE(ReadAll(target), QByteArray("source log\r\n"));
        desktop_.Choices.push_back({target, 1});
        desktop_.Answers.push_back(true);
        w->OnSaveClicked();
        QCOMPARE(ReadAll(target), QByteArray("report line\r\n\r\n"));
        // The dialog remembers the type and suffix chosen last.
        QCOMPARE(desktop_.DialogStatesShown.back().FilterIndex, 1);
        QCOMPARE(desktop_.DialogStatesShown.back().DefaultSuffix, QStringLiteral("LOG"));
        // A target that cannot be created: the general handler's message, nothing else lost.
        desktop_.Choices.push_back({dir_->filePath("no/such/folder/r.txt"), 0});
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        QCOMPARE(desktop_.Messages.back().first,
                 QStringLiteral("ﾌｧｲﾙ %1 を作成できません.").arg(dir_->filePath("no/such/folder/r.txt")));
    }

    // A file made read-only is not replaced, not even after the question: it is refused with the
    // usual message before any is asked.
    void saveRefusesAReadOnlyFileBeforeAsking() {
        auto w = NewWindow();
        w->resultView->Append("report line");
        const QString target = dir_->filePath("kept.txt");
        WriteAll(target, "kept\r\n");
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        desktop_.Choices.push_back({target, 0});
        desktop_.Answers.push_back(true);
        w->saveButton->click();
        QVERIFY(desktop_.Questions.isEmpty());
        QCOMPARE(desktop_.Messages.back().first,
                 QStringLiteral("ﾌｧｲﾙ %1 を作成できません.").arg(target));
        QCOMPARE(ReadAll(target), QByteArray("kept\r\n"));
    }

    void resultViewKeys() {
        auto w = NewWindow();
        app::TResultView* v = w->resultView;
        v->Append("abc");
        v->setFocus();
        QApplication::clipboard()->setText("keep");
        QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);  // nothing selected
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("keep"));
        v->selectAll();
        QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc\n"));
        QTest::keyClick(v, Qt::Key_X, Qt::ControlModifier);  // read-only: nothing
        QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(v->toPlainText(), QStringLiteral("abc\n"));
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!v->IsReadOnly());
        QTest::keyClick(v, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(v->toPlainText(), QString());
        QApplication::clipboard()->setText("xyz");
        QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(v->toPlainText(), QStringLiteral("xyz"));
        QApplication::clipboard()->setText(QStringLiteral("\U0001F600"));  // no CP932 form
        QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(v->toPlainText(), QStringLiteral("xyz"));
        QCOMPARE(desktop_.Beeps, 1);
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(v->IsReadOnly());
        // Tab leaves the view instead of entering a TAB.
        QTest::keyClick(v, Qt::Key_Tab);
        QVERIFY(!v->hasFocus());
    }

    // The underline caret leaves nothing behind where it stood: the window as painted (its
    // backing store, not a fresh drawing) shows the underline at the caret only.
    void caretLeavesNoTrail() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        app::TResultView* v = w->resultView;
        v->AppendLines({"AAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAA"});
        v->setFocus();
        const QColor ink = v->palette().color(QPalette::Text);
        // The window's pixels under the caret's underline at the caret's place now.
        const auto underline = [v] {
            const QRect cell = v->cursorRect();
            return QRect(v->viewport()->mapTo(v->window(), QPoint(cell.left(), cell.bottom() - 1)),
                         QSize(v->fontMetrics().averageCharWidth(), 2));
        };
        const auto inked = [&w, &ink](const QRect& r) {
            QTest::qWait(30);
            const QImage shown = w->screen()->grabWindow(w->winId()).toImage();
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += shown.pixelColor(x * shown.devicePixelRatio(),
                                          y * shown.devicePixelRatio()) == ink;
            return n;
        };
        QTextCursor at = v->textCursor();
        at.setPosition(12);
        v->setTextCursor(at);
        const QRect was = underline();
        QCOMPARE(inked(was), was.width() * was.height());
        for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_End}) {
            const QRect before = underline();
            QTest::keyClick(v, key);
            QCOMPARE(inked(underline()), underline().width() * underline().height());
            QVERIFY(!before.intersects(underline()));
            QCOMPARE(inked(before), 0);
        }
        // Leaving the view takes the caret away.
        const QRect last = underline();
        w->runButton->setFocus();
        QCOMPARE(inked(last), 0);
    }

    void resultViewLineRules() {
        app::TResultView v;
        QCOMPARE(v.LineCount(), size_t(0));
        v.Append("A  ");
        v.Append("B\t");
        v.Append("");
        v.Append("C\rD\r\nE");
        QCOMPARE(v.LineCount(), size_t(7));
        QCOMPARE(v.SavedBytes(), std::string("A\r\nB\t\r\n\r\nC\r\nD\r\nE\r\n\r\n"));
        // Bytes without a Unicode form come back unchanged.
        v.Clear();
        v.Append(std::string("\x81\x40\xff\x80", 4));
        QCOMPARE(v.SavedBytes(), std::string("\x81\x40\xff\x80\r\n\r\n", 8));
        // Codes that share a character with another code are shown as it and saved as they came.
        v.Clear();
        v.Append("\xee\xe0\x8b\xb4 \x87\x90");
        v.Append("\xfb\xfc\x85\x40");
        QCOMPARE(v.toPlainText(), QStringLiteral("髙橋 ≒\n髙\uFFFD\n"));
        QCOMPARE(v.SavedBytes(),
                 std::string("\xee\xe0\x8b\xb4 \x87\x90\r\n\xfb\xfc\x85\x40\r\n\r\n"));
        v.Clear();
        QCOMPARE(v.LineCount(), size_t(0));
    }

    void periodDialogNumbers() {
        auto w = NewWindow();
        app::PeriodDialog* d = w->periodDialog();
        WhenShown(
            d,
            [d] {
                QVERIFY(!d->dateFromEdit->isEnabled());
                QVERIFY(d->numberFromEdit->isEnabled());
                d->numberFromEdit->setText("00101");
                d->numberToEdit->setText("00200");
                d->forwardButton->click();  // FWD
            },
            true);
        w->OnNumbersClicked();
        QCOMPARE(w->numberRangeLabel->text(), QStringLiteral("#00201～ #00300"));
        QCOMPARE(w->periodButtons->checkedId(), 0);  // the mode is not changed
        // Start equal to end: reset.
        WhenShown(
            d,
            [d] {
                d->numberFromEdit->setText("00300");
                d->numberToEdit->setText("00300");
            },
            true);
        w->OnNumbersClicked();
        QCOMPARE(w->numberRangeLabel->text(), QStringLiteral("#00001～ #65000"));
        // Cancel after stepping changes nothing.
        WhenShown(
            d, [d] { d->backButton->click(); }, false);
        w->OnNumbersClicked();
        QCOMPARE(w->Ranges().NumberFrom, std::string("00001"));
        // "1, blank, 3" in the mask reads as 00103 when the field is left: a deleted digit and a
        // typed blank both leave an empty position.
        WhenShown(
            d,
            [d] {
                d->numberFromEdit->setText("123");
                d->numberFromEdit->setFocus();
                d->numberFromEdit->setCursorPosition(1);
                QTest::keyClick(d->numberFromEdit, Qt::Key_Delete);
                QCOMPARE(d->numberFromEdit->displayText(), QStringLiteral("1_3__"));
                d->numberToEdit->setFocus();
                QCOMPARE(d->numberFromEdit->text(), QStringLiteral("00103"));
                d->numberToEdit->setText("");
                d->numberToEdit->setFocus();
                d->numberToEdit->setCursorPosition(0);
                QTest::keyClicks(d->numberToEdit, "4 6");
                QCOMPARE(d->numberToEdit->displayText(), QStringLiteral("4_6__"));
            },
            true);
        w->OnNumbersClicked();
        QCOMPARE(w->Ranges().NumberFrom, std::string("00103"));
        QCOMPARE(w->Ranges().NumberTo, std::string("00406"));
    }

    void periodDialogDates() {
        WriteAll(ini_, "[DATE]\r\nFROM=1998/04/01\r\nTO=1998/04/30\r\n");
        auto w = NewWindow();
        app::PeriodDialog* d = w->periodDialog();
        WhenShown(
            d,
            [d] {
                QVERIFY(d->dateFromEdit->isEnabled());
                QVERIFY(!d->numberFromEdit->isEnabled());
                d->backButton->click();  // BACK
            },
            true);
        w->OnDatesClicked();
        QCOMPARE(w->dateRangeLabel->text(), QStringLiteral("1998/03/02 ～ 1998/03/31"));
        // An old year is kept, not moved to Qt's default minimum.
        WhenShown(
            d, [d] { d->dateFromEdit->setDate(QDate(1600, 1, 2)); }, true);
        w->OnDatesClicked();
        QCOMPARE(w->Ranges().DateFrom, std::string("1600/01/02"));
    }

    void unreadableStoredDateIsSaidThenDefaulted() {
        WriteAll(ini_, "[DATE]\r\nFROM=1998/13/45\r\n");
        auto w = NewWindow();
        QDate shown;
        app::PeriodDialog* d = w->periodDialog();
        WhenShown(d, [d, &shown] { shown = d->DateFrom(); }, false);
        w->OnDatesClicked();
        QCOMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(desktop_.Messages[0].first, QStringLiteral("'1998/13/45' は日付ではありません."));
        QCOMPARE(shown, QDate(1987, 4, 1));
    }

    void aboutAndHelp() {
        auto w = NewWindow();
        w->OnAbout();
        QCOMPARE(desktop_.Messages.back().first,
                 QStringLiteral("Ｖｅｌｋ Tarnel for AirCraft 97\n  Ver 0.02"));
        // The help file beside the program is opened; a missing one shows nothing.
        const QString help = QCoreApplication::applicationDirPath() + "/Velk.Txt";
        const bool existed = QFileInfo::exists(help);
        if (!existed) WriteAll(help, "help\n");
        w->OnHelp();
        QCOMPARE(desktop_.Opened, QStringList{help});
        if (!existed) {
            QFile::remove(help);
            w->OnHelp();
            QCOMPARE(desktop_.Opened.size(), 1);
            // Without one beside the program, the installation's (its data folder's).
            const QString installed =
                QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" +
                                QString::fromStdString(app::DataFolderFromBin()) + "/Velk.Txt");
            const QString folder = QFileInfo(installed).path();
            if (!QFileInfo::exists(folder)) {
                QDir().mkpath(folder);
                WriteAll(installed, "help\n");
                w->OnHelp();
                QFile::remove(installed);
                QDir().rmpath(folder);
                QCOMPARE(desktop_.Opened, (QStringList{help, installed}));
            }
        }
    }

    // Pictures to look at: the window after a run on the samples and the period dialog. Written
    // to $VELK_SCREENSHOTS when it is set.
    void screenshots() {
        found_ = QFile::encodeName(QDir(VELK_SAMPLES "/aircraft").absolutePath() + "/").toStdString();
        auto w = NewWindow();
        w->OnFilesDropped({QFile::encodeName(Sample("cafe_1998-04.log")),
                           QFile::encodeName(Sample("gear_1998-05.log"))});
        QTest::mouseClick(w->checkAllButton, Qt::LeftButton);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        const QPixmap main = w->grab();
        QCOMPARE(main.size(), w->size());
        app::PeriodDialog* d = w->periodDialog();
        QPixmap dialog;
        WhenShown(d, [d, &dialog] { dialog = d->grab(); }, false);
        w->OnNumbersClicked();
        QCOMPARE(dialog.size(), QSize(319, 189));
        app::LogFolderDialog* f = w->logFolderDialog();
        QPixmap folders;
        QTimer::singleShot(0, f, [f, &folders] {
            f->forumList->topLevelItem(1)->setSelected(true);
            f->roomList->topLevelItem(0)->setSelected(true);
            folders = f->grab();
            f->cancelButton->click();
        });
        w->OnLogFolderClicked();
        QCOMPARE(folders.size(), QSize(507, 231));
        const QByteArray out = qgetenv("VELK_SCREENSHOTS");
        if (!out.isEmpty()) {
            QVERIFY(main.save(QFile::decodeName(out) + "/main-window.png"));
            QVERIFY(dialog.save(QFile::decodeName(out) + "/period-dialog.png"));
            QVERIFY(folders.save(QFile::decodeName(out) + "/log-folder-dialog.png"));
        }
        ChartShots(*w, QStringLiteral("samples"));

        // A year of a busy room: a log generated with a post every 1 to 360 minutes, alone in
        // the list.
        QVERIFY(QDir().mkpath(dir_->filePath("Log/FTEST")));
        const QString year = dir_->filePath("Log/FTEST/MES_01.LOG");
        {
            QFile log(year);
            QVERIFY(log.open(QIODevice::WriteOnly));
            bench::TLogShape shape;
            shape.Bytes = 3'000'000;
            shape.MaxGapMinutes = 360;
            bench::GenerateLog(shape, [&log](const std::string& block) {
                log.write(block.data(), static_cast<qint64>(block.size()));
            });
        }
        w->lowerTabs->setCurrentIndex(0);
        for (int row = 1; row >= 0; --row) {
            w->logList->setCurrentRow(row);
            QTest::mouseClick(w->deleteButton, Qt::LeftButton);
        }
        QCOMPARE(w->logList->count(), 0);
        w->OnFilesDropped({QFile::encodeName(year)});
        w->logList->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        const exports::TActivityChart& activity = w->chartPanel->Data().Activity;
        QVERIFY(activity.Periods.size() >= 40);
        QCOMPARE(activity.Posts.size(), size_t(9));  // eight members and その他
        ChartShots(*w, QStringLiteral("year"));
        // Grown: every control where it belongs, the chart filling the lower area.
        w->resize(1000, w->menuBar()->height() + 640);
        QTest::qWait(20);
        const QPixmap grown = w->grab();
        QCOMPARE(grown.size(), w->size());
        if (!out.isEmpty()) QVERIFY(grown.save(QFile::decodeName(out) + "/window-grown.png"));
    }

    void logFolderDialogAddsTheChosenRoom() {
        auto w = NewWindow();
        app::LogFolderDialog* d = w->logFolderDialog();
        const QString main = QDir(VELK_SAMPLES "/aircraft").absolutePath();
        auto rows = [](const QTreeWidget* list) {
            QStringList out;
            for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
            return out;
        };
        QStringList forums, ascending, descending;
        QString chosen;
        // Nothing stored and nothing found: empty lists, no message; then browse to the sample.
        QTimer::singleShot(0, d, [&] {
            QCOMPARE(d->forumList->topLevelItemCount(), 0);
            QVERIFY(desktop_.Messages.empty());
            desktop_.Folders.push_back(main);
            d->browseButton->click();
            forums = rows(d->forumList);
            d->forumList->topLevelItem(1)->setSelected(true);  // FTEST
            ascending = rows(d->roomList);
            QVERIFY(d->chosenFileLabel->text().isEmpty());
            d->roomList->topLevelItem(0)->setSelected(true);
            chosen = d->chosenFileLabel->toolTip();  // whole; the field may show it cut
            d->descendingButton->click();  // 降順: reordered at once, the chosen file kept
            descending = rows(d->roomList);
            QCOMPARE(d->chosenFileLabel->toolTip(), chosen);
            d->okButton->click();
        });
        w->OnLogFolderClicked();
        QCOMPARE(forums, (QStringList{"FHOBBY", "FTEST", "PATIO"}));
        QCOMPARE(ascending, (QStringList{"MES_01.LOG", "MES_03.LOG", "AR_00001.LOG"}));
        QCOMPARE(descending, (QStringList{"MES_03.LOG", "MES_01.LOG", "AR_00001.LOG"}));
        QCOMPARE(chosen, main + "/Log/FTEST/MES_01.LOG");
        QCOMPARE(ListTexts(w->logList), QStringList{chosen + "[ ]"});
        QCOMPARE(w->Ranges().AirCraftFolder, QFile::encodeName(main + "/").toStdString());

        // Reopened: the stored folder fills the forum list at once; the order is kept. The same
        // room again is not listed twice; Cancel takes nothing over.
        QTimer::singleShot(0, d, [&] {
            QCOMPARE(rows(d->forumList), forums);
            QVERIFY(d->descendingButton->isChecked());
            d->forumList->topLevelItem(1)->setSelected(true);
            d->roomList->topLevelItem(1)->setSelected(true);  // MES_01 in descending order
            d->okButton->click();
        });
        w->OnLogFolderClicked();
        QCOMPARE(w->logList->count(), 1);
        QTimer::singleShot(0, d, [&] {
            d->forumList->topLevelItem(0)->setSelected(true);
            d->roomList->topLevelItem(0)->setSelected(true);
            d->cancelButton->click();
        });
        w->OnLogFolderClicked();
        QCOMPARE(w->logList->count(), 1);

        // A folder without Global.Dat: the beep and the message; OK still stores the folder.
        const int beeps = desktop_.Beeps;
        QTimer::singleShot(0, d, [&] {
            desktop_.Folders.push_back(dir_->path());
            d->browseButton->click();
            d->okButton->click();
        });
        w->OnLogFolderClicked();
        QCOMPARE(desktop_.Beeps, beeps + 1);
        QCOMPARE(desktop_.Messages.back().first,
                 QStringLiteral("指定されたAirCraft 97本体フォルダにGlobal.Datが見つかりません"));
        QCOMPARE(w->Ranges().AirCraftFolder, QFile::encodeName(dir_->path() + "/").toStdString());
    }

    void logFolderDialogLooksAtTheSearchOnlyWithoutAFolder() {
        found_ = QFile::encodeName(QDir(VELK_SAMPLES "/aircraft").absolutePath() + "/").toStdString();
        auto w = NewWindow();
        app::LogFolderDialog* d = w->logFolderDialog();
        int forums = 0;
        QTimer::singleShot(0, d, [&] {
            forums = d->forumList->topLevelItemCount();
            d->cancelButton->click();
        });
        w->OnLogFolderClicked();
        QCOMPARE(forums, 3);
        QVERIFY(w->Ranges().AirCraftFolder.empty());  // Cancel: nothing taken over
    }

    // Tab runs as designed: 実行, the checked radio of 種別, that of 期間集計, the list, the image
    // buttons, the list buttons, the view, 保存, the pattern, 日付, 番号, 閉じる, OK; the focus
    // starts on 実行 and comes back to it after a run.
    void tabOrderAndFocus() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->runButton));
        w->kindButtons->button(1)->setChecked(true);
        const QList<QWidget*> expected{w->kindButtons->button(1),
                                       w->periodButtons->button(0),
                                       w->logList,
                                       w->logFolderButton,
                                       w->openFileButton,
                                       w->uncheckButton,
                                       w->checkAllButton,
                                       w->uncheckAllButton,
                                       w->deleteButton,
                                       w->sortButton,
                                       w->lowerTabs->tabBar(),
                                       w->resultView,
                                       w->saveButton,
                                       w->patternEdit,
                                       w->datesButton,
                                       w->numbersButton,
                                       w->closeButton,
                                       w->patternApplyButton,
                                       w->runButton};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Space on 実行 runs; it does not switch the ranking.
        w->OnFilesDropped({QFile::encodeName(Sample("cafe_1998-04.log"))});
        w->logList->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(w->resultView->LineCount() > 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->runButton));
        QCOMPARE(w->kindButtons->checkedId(), 1);
        // With グラフ shown, the chart's chooser and button stand where the view stood.
        w->lowerTabs->setCurrentWidget(w->chartPanel);
        w->sortButton->setFocus();
        for (QWidget* next : {static_cast<QWidget*>(w->lowerTabs->tabBar()),
                              static_cast<QWidget*>(w->chartPanel->chooser),
                              static_cast<QWidget*>(w->chartPanel->saveButton),
                              static_cast<QWidget*>(w->saveButton)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // Enter presses the button that has the focus, as Space does, in the window and in the
    // period dialog; in the pattern box it applies the pattern as OK does.
    void enterPressesTheFocusedButton() {
        WriteAll(ini_,
                 "[ENV]\r\nLOGFILE01=" + QFile::encodeName(Sample("cafe_1998-04.log")) + "\r\n");
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const auto enter = [](QWidget* widget, Qt::Key key) {
            widget->setFocus();
            QTest::keyClick(widget, key);
        };
        const QString cafe = Sample("cafe_1998-04.log");
        enter(w->checkAllButton, Qt::Key_Return);
        QCOMPARE(ListTexts(w->logList), QStringList{cafe + "[x]"});
        enter(w->uncheckAllButton, Qt::Key_Enter);  // the keypad's
        QCOMPARE(ListTexts(w->logList), QStringList{cafe + "[ ]"});
        enter(w->checkAllButton, Qt::Key_Enter);
        enter(w->runButton, Qt::Key_Return);
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(w->resultView->LineCount() > 0);

        // In the period dialog, FWD steps and the dialog stays; Enter in a field is OK.
        app::PeriodDialog* d = w->periodDialog();
        bool stayed = false;
        QTimer::singleShot(0, d, [d, &stayed, enter] {
            d->numberFromEdit->setText("00101");
            d->numberToEdit->setText("00200");
            enter(d->forwardButton, Qt::Key_Return);
            stayed = d->isVisible();
            enter(d->numberToEdit, Qt::Key_Return);
            if (d->isVisible()) d->cancelButton->click();
        });
        enter(w->numbersButton, Qt::Key_Return);
        QVERIFY(stayed);
        QCOMPARE(w->numberRangeLabel->text(), QStringLiteral("#00201～ #00300"));

        w->patternEdit->setText("[");
        enter(w->patternEdit, Qt::Key_Return);
        QCOMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(desktop_.Messages.back().first, QStringLiteral("正規表現が不正です"));
        w->patternEdit->setText("^#");
        enter(w->patternEdit, Qt::Key_Enter);
        QCOMPARE(w->Pattern().QuotePattern(), std::string("^#"));
        QCOMPARE(desktop_.Messages.size(), size_t(1));
    }

    // Each opening of the period dialog starts at the first field of its mode, not at the
    // button pressed last.
    void periodDialogOpensOnItsFirstField() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        app::PeriodDialog* d = w->periodDialog();
        struct Opening {
            void (app::MainWindow::*open)();
            QWidget* first;
            QPushButton* pressed;
        };
        QWidget* focused = nullptr;
        for (const Opening& o :
             {Opening{&app::MainWindow::OnDatesClicked, d->dateFromEdit, d->forwardButton},
              Opening{&app::MainWindow::OnDatesClicked, d->dateFromEdit, d->okButton},
              Opening{&app::MainWindow::OnNumbersClicked, d->numberFromEdit, d->backButton},
              Opening{&app::MainWindow::OnNumbersClicked, d->numberFromEdit, d->cancelButton},
              Opening{&app::MainWindow::OnDatesClicked, d->dateFromEdit, d->cancelButton}}) {
            QTimer::singleShot(0, d, [d, &focused, pressed = o.pressed] {
                focused = d->focusWidget();
                // Pressed as a user does, so the button takes the focus.
                QTest::mouseClick(pressed, Qt::LeftButton);
                if (d->isVisible()) d->cancelButton->click();
            });
            (w.get()->*o.open)();
            QCOMPARE(focused, o.first);
        }
    }

    // A short run disables nothing that would be painted grey; a long one greys the controls,
    // and afterwards they are back, with the focus where it was. Input made during the run is
    // dropped either way.
    void runGreysOnlyWhenItLasts() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->OnFilesDropped({QFile::encodeName(Sample("cafe_1998-04.log"))});
        w->logList->item(0)->setCheckState(Qt::Checked);
        TEnabledSpy spy;
        for (QWidget* watched : {static_cast<QWidget*>(w->runButton), w->centralWidget(),
                                 static_cast<QWidget*>(w->menuBar())})
            watched->installEventFilter(&spy);
        TEnabledSpy panelShown;
        w->progressPanel->installEventFilter(&panelShown);
        struct Case {
            int greyAfterMs;
            bool greys;  // the run is held until the controls are grey
        };
        for (const Case c : {Case{3600 * 1000, false}, Case{200, true}}) {
            spy.Changes = 0;
            panelShown.Shows = 0;
            TGate gate;
            const auto release = qScopeGuard([&gate] { gate.Open(); });
            if (c.greys) w->SetRunMatcher(GatedMatcher(gate));
            QSignalSpy ended(w.get(), &app::MainWindow::RunFinished);
            w->SetGreyAfter(std::chrono::milliseconds(c.greyAfterMs));
            w->runButton->setFocus();
            // A click on 保存 that reaches the window while the run holds it.
            const QPoint at = w->saveButton->rect().center();
            QCoreApplication::postEvent(
                w->saveButton,
                new QMouseEvent(QEvent::MouseButtonPress, at, w->saveButton->mapToGlobal(at),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(
                w->saveButton,
                new QMouseEvent(QEvent::MouseButtonRelease, at, w->saveButton->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            w->OnRunClicked();
            if (c.greys) {
                QTRY_VERIFY(w->progressPanel->isVisible());
                QVERIFY(!w->centralWidget()->isEnabled());
                QVERIFY(w->cancelButton->isEnabled());
                // Neither a click nor the handler starts a second run.
                QTest::mouseClick(w->runButton, Qt::LeftButton);
                w->OnRunClicked();
                gate.Open();
            }
            QVERIFY(WaitForRun(w.get()));
            QTest::qWait(50);
            QCOMPARE(ended.count(), 1);
            QVERIFY(!w->Running());
            QVERIFY(w->resultView->LineCount() > 0);
            QCOMPARE(spy.Changes > 0, c.greys);
            QCOMPARE(panelShown.Shows > 0, c.greys);
            QVERIFY(!w->progressPanel->isVisible());
            QVERIFY(w->centralWidget()->isEnabled());
            QVERIFY(w->menuBar()->isEnabled());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->runButton));
            QVERIFY(desktop_.Dialogs.empty());  // the click was dropped, not replayed
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            w->SetRunMatcher(app::TTallyJob::PatternMatcher());
        }
    }

    // The report goes into the view in one step, not line by line (clearing the view shows as
    // an edit of one character).
    void reportIsPutInAtOnce() {
        auto w = NewWindow();
        const QString log = dir_->filePath("many.log");
        WriteManyMembersLog(log, 200);
        w->OnFilesDropped({QFile::encodeName(log)});
        w->logList->item(0)->setCheckState(Qt::Checked);
        int edits = 0;
        connect(w->resultView->document(), &QTextDocument::contentsChange, this,
                [&edits](int, int, int added) { edits += added > 1 ? 1 : 0; });
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(w->resultView->LineCount() > 200);
        QCOMPARE(edits, 1);
    }

    // With the view focused at 実行 the caret's line (the closing empty line) is scrolled into
    // view; from anywhere else the report shows its top.
    void runShowsTheCaretLineWhenTheViewHasTheFocus() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QString log = dir_->filePath("many.log");
        WriteManyMembersLog(log, 60);
        w->OnFilesDropped({QFile::encodeName(log)});
        w->logList->item(0)->setCheckState(Qt::Checked);
        w->resultView->setFocus();
        w->runAction->trigger();
        QVERIFY(WaitForRun(w.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->resultView));
        QVERIFY(w->resultView->verticalScrollBar()->value() > 0);
        QVERIFY(w->resultView->viewport()->rect().contains(w->resultView->cursorRect()));
        QCOMPARE(w->resultView->horizontalScrollBar()->value(), 0);
        w->runButton->setFocus();
        w->runAction->trigger();
        QVERIFY(WaitForRun(w.get()));
        QCOMPARE(w->resultView->verticalScrollBar()->value(), 0);
    }

    // Every list button, drop and hand-over leaves the list where it was, the changed entry in
    // view; no button rebuilds the rows.
    void listKeepsItsScrollPosition() {
        auto w = NewWindow();
        QList<QByteArray> paths;
        for (int i = 0; i < 40; ++i)
            paths << QFile::encodeName(
                dir_->filePath(QStringLiteral("log%1.log").arg(i, 2, 10, QLatin1Char('0'))));
        w->OnFilesDropped(paths);
        auto top = [&w] { return w->logList->verticalScrollBar()->value(); };
        auto inView = [&w](int row) {
            return w->logList->viewport()->rect().intersects(
                w->logList->visualItemRect(w->logList->item(row)));
        };
        struct Case {
            const char* name;
            std::function<void()> act;
            int changedRow;  // -1: none in particular
        };
        int newFile = 0;
        auto fresh = [this, &newFile] {
            return QFile::encodeName(dir_->filePath(QStringLiteral("new%1.log").arg(newFile++)));
        };
        const std::vector<Case> cases{
            {"uncheck", [&w] { QTest::mouseClick(w->uncheckButton, Qt::LeftButton); }, 12},
            {"check all", [&w] { QTest::mouseClick(w->checkAllButton, Qt::LeftButton); }, -1},
            {"uncheck all", [&w] { QTest::mouseClick(w->uncheckAllButton, Qt::LeftButton); }, -1},
            {"sort", [&w] { QTest::mouseClick(w->sortButton, Qt::LeftButton); }, -1},
            {"delete", [&w] { QTest::mouseClick(w->deleteButton, Qt::LeftButton); }, -1},
            {"drop", [&] { DropFiles(w->logList, {QFile::decodeName(fresh())}); }, -2},
            {"hand-over", [&] { w->OnFilesDropped({fresh()}); }, -2},
        };
        for (const Case& c : cases) {
            w->logList->setCurrentRow(12);
            w->logList->verticalScrollBar()->setValue(10);
            QItemSelectionModel* selection = w->logList->selectionModel();
            int rowsRemoved = 0, rowsReset = 0;
            auto removed = connect(w->logList->model(), &QAbstractItemModel::rowsRemoved, this,
                                   [&rowsRemoved](const QModelIndex&, int first, int last) {
                                       rowsRemoved += last - first + 1;
                                   });
            auto reset = connect(w->logList->model(), &QAbstractItemModel::modelReset, this,
                                 [&rowsReset] { ++rowsReset; });
            c.act();
            disconnect(removed);
            disconnect(reset);
            Q_UNUSED(selection);
            QVERIFY2(rowsRemoved <= 1 && rowsReset == 0, c.name);
            if (c.changedRow == -2) {
                QVERIFY2(inView(w->logList->count() - 1), c.name);
            } else {
                QVERIFY2(top() == 10, c.name);
                if (c.changedRow >= 0) QVERIFY2(inView(c.changedRow), c.name);
            }
        }
        QCOMPARE(w->logList->count(), 41);
    }

    // A file name that is not UTF-8 (CP932 from an old PC): dropped, its bytes reach the list,
    // the settings and the run unchanged, and it is shown converted from CP932.
    void nonUtf8NamesKeepTheirBytes() {
        const QByteArray folder = QFile::encodeName(dir_->path());
        const QByteArray name = Sjis("会議室.log");  // CP932 bytes, not UTF-8
        const QByteArray path = folder + "/" + name;
        // QTemporaryDir removes by decoded names, which miss this one.
        const auto removeFile = qScopeGuard([&path] { ::unlink(path.constData()); });
        {
            QFile sample(Sample("cafe_1998-04.log"));
            QVERIFY(sample.open(QIODevice::ReadOnly));
            const QByteArray bytes = sample.readAll();
            FILE* out = std::fopen(path.constData(), "wb");
            QVERIFY(out != nullptr);
            QCOMPARE(std::fwrite(bytes.constData(), 1, bytes.size(), out), size_t(bytes.size()));
            std::fclose(out);
        }
        auto w = NewWindow();
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("text/uri-list"),
                      "file://" + path.toPercentEncoding("/") + "\r\n");
        {
            QWidget* target = w->logList->viewport();
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        }
        delete mime;
        QCOMPARE(w->LogFileList().Count(), 1);
        QCOMPARE(QByteArray::fromStdString(w->LogFileList().Entries()[0].Path), path);
        QCOMPARE(w->logList->item(0)->text(),
                 QFile::decodeName(folder) + QStringLiteral("/会議室.log"));
        w->logList->item(0)->setCheckState(Qt::Checked);
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY2(desktop_.Messages.empty(),
                 qPrintable(desktop_.Messages.empty() ? QString() : desktop_.Messages[0].first));
        QVERIFY(w->resultView->toPlainText().contains(QStringLiteral("かもめ")));
        // Handed over (a later start's command line): the same file, not listed twice.
        w->OnFilesDropped({path});
        QCOMPARE(w->logList->count(), 1);
        w->close();
        QVERIFY(ReadAll(ini_).contains("LOGFILE01=" + path + "\r\n"));
    }

    // A log kept in UTF-8 tallies as its CP932 original; the list row says how each log was
    // read, and the line under the report what became 〓.
    void logsInUtf8AreConvertedAndSaidSo() {
        QFile sample(Sample("cafe_1998-04.log"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QString utf8Cafe = dir_->filePath("cafe-utf8.log");
        WriteAll(utf8Cafe,
                 QByteArray::fromStdString(sjis::Cp932ToUtf8(sample.readAll().toStdString())));
        const QString emoji = dir_->filePath("emoji.log");
        WriteAll(emoji, QStringLiteral("00001/00999 ABC00001  かもめ           題\r\n"
                                       "( 1)   98/04/01 21:40\r\n本文\U0001F600\r\n")
                            .toUtf8());
        auto w = NewWindow();
        DropFiles(w->logList, {utf8Cafe, emoji, Sample("gear_1998-05.log")});
        // Before a run a row's tooltip is its path in full.
        QCOMPARE(w->logList->item(0)->toolTip(), utf8Cafe);
        for (int row = 0; row < 3; ++row) w->logList->item(row)->setCheckState(Qt::Checked);
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(desktop_.Messages.empty());

        QProcess tally;
        tally.start(VELK_TALLY, {Sample("cafe_1998-04.log"), emoji, Sample("gear_1998-05.log")});
        QVERIFY(tally.waitForFinished(30000));
        QCOMPARE(w->resultView->toPlainText(), QString::fromUtf8(tally.readAllStandardOutput()));
        QCOMPARE(w->logList->item(0)->toolTip(),
                 utf8Cafe + QStringLiteral("\nUTF-8 として読み込みました"));
        QCOMPARE(w->logList->item(2)->toolTip(),
                 Sample("gear_1998-05.log") + QStringLiteral("\nShift-JIS として読み込みました"));
        QCOMPARE(w->readingNoteLabel->text(),
                 QStringLiteral("emoji.log: Shift-JISにない文字 1 個 (最初は 3 行目) を〓で表示"));
        // The tooltips follow their logs when the list is sorted.
        w->sortButton->click();
        for (int row = 0; row < 3; ++row) {
            const QString tip = w->logList->item(row)->toolTip();
            QCOMPARE(tip, w->logList->item(row)->text() + QLatin1Char('\n') +
                              (w->logList->item(row)->text().contains(QStringLiteral("gear"))
                                   ? QStringLiteral("Shift-JIS として読み込みました")
                                   : QStringLiteral("UTF-8 として読み込みました")));
        }
        // A run without anything turned to 〓 leaves the line empty.
        for (int row = 0; row < 3; ++row) {
            const bool withEmoji = w->logList->item(row)->text() == emoji;
            w->logList->item(row)->setCheckState(withEmoji ? Qt::Unchecked : Qt::Checked);
        }
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(desktop_.Messages.empty());
        QVERIFY(w->readingNoteLabel->text().isEmpty());
    }

    // A log named with markup (names in a shared folder are anyone's): the list's tips and the
    // line under the report show its name as written.
    void logNamesWithMarkupShowAsWritten() {
        const QString log = dir_->filePath(QStringLiteral("<b>x.log"));
        WriteAll(log, QStringLiteral("00001/00999 ABC00001  かもめ           題\r\n"
                                     "( 1)   98/04/01 21:40\r\n本文\U0001F600\r\n")
                          .toUtf8());
        auto w = NewWindow();
        DropFiles(w->logList, {log});
        QCOMPARE(Rendered(w->logList->item(0)->toolTip()), log);
        w->logList->item(0)->setCheckState(Qt::Checked);
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(Rendered(w->logList->item(0)->toolTip()).startsWith(log));
        const QString said = QStringLiteral("<b>x.log: Shift-JISにない文字 1 個");
        QVERIFY(Rendered(w->readingNoteLabel->text(), w->readingNoteLabel->textFormat())
                    .startsWith(said));
        QVERIFY(Rendered(w->readingNoteLabel->toolTip()).startsWith(said));
    }

    // The log folder dialog shows a stored folder whose name is CP932 converted, not as U+FFFD.
    void logFolderDialogShowsACp932FolderName() {
        const QByteArray folder = QFile::encodeName(dir_->path()) + "/" + Sjis("ログ");
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        const auto removeFolder = qScopeGuard([&folder] { ::rmdir(folder.constData()); });
        WriteAll(ini_, "[ENV]\r\nAC97=" + folder + "/\r\n");
        auto w = NewWindow();
        app::LogFolderDialog* d = w->logFolderDialog();
        QString shown;
        QTimer::singleShot(0, d, [&] {
            shown = d->mainFolderLabel->toolTip().section(QLatin1Char('\n'), 1);  // below the hint
            d->cancelButton->click();
        });
        w->OnLogFolderClicked();
        QCOMPARE(shown, dir_->path() + QStringLiteral("/ログ/"));
    }

    // Typed characters without a CP932 form are refused with a beep, as pastes are; typed
    // Japanese passes.
    void typedCharactersWithoutCp932FormAreRefused() {
        auto w = NewWindow();
        app::TResultView* v = w->resultView;
        v->Append("abc");
        v->setFocus();
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);  // editable
        v->moveCursor(QTextCursor::End);
        const QString before = v->toPlainText();
        for (const QString& refused :
             {QStringLiteral("é"), QStringLiteral("€"), QStringLiteral("\U0001F600")}) {
            const int beeps = desktop_.Beeps;
            TypeText(v, refused);
            QCOMPARE(v->toPlainText(), before);
            QCOMPARE(desktop_.Beeps, beeps + 1);
            // The same through an input method's commit.
            QInputMethodEvent commit;
            commit.setCommitString(refused);
            QApplication::sendEvent(v, &commit);
            QCOMPARE(v->toPlainText(), before);
            QCOMPARE(desktop_.Beeps, beeps + 2);
        }
        TypeText(v, QStringLiteral("あx"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("髙"));
        QApplication::sendEvent(v, &commit);
        QCOMPARE(v->toPlainText(), before + QStringLiteral("あx髙"));
        QVERIFY(v->SavedBytes().find(sjis::Cp932("あx")) != std::string::npos);
    }

    // The editable view keeps no undo history, and its context menu offers none.
    void contextMenuOffersNoUndo() {
        auto w = NewWindow();
        app::TResultView* v = w->resultView;
        v->Append("abc");
        v->ToggleReadOnly();
        auto names = [](const QMenu* menu) {
            QStringList out;
            for (const QAction* a : menu->actions()) out << a->objectName();
            return out;
        };
        // Qt's own menu would offer them: the test can see the difference.
        std::unique_ptr<QMenu> standard(v->createStandardContextMenu());
        QVERIFY(names(standard.get()).contains(QStringLiteral("edit-undo")));
        QStringList shown;
        QTimer::singleShot(0, this, [&shown, &names] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup != nullptr) {
                shown = names(popup);
                popup->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                v->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(v->viewport(), &event);
        QTRY_VERIFY(!shown.isEmpty());
        QVERIFY(!shown.contains(QStringLiteral("edit-undo")));
        QVERIFY(!shown.contains(QStringLiteral("edit-redo")));
        QVERIFY(shown.contains(QStringLiteral("edit-paste")));
        QVERIFY(!shown.isEmpty() && !shown.first().isEmpty());  // no leading separator
    }

    // Each radio button stands inside its group's frame, below the title, whole.
    void radioButtonsStayInsideTheirFrames() {
        auto w = NewWindow();
        for (QButtonGroup* group : {w->kindButtons, w->periodButtons}) {
            const auto* box =
                static_cast<const QGroupBox*>(group->buttons().first()->parentWidget());
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxLabel, box);
            // Within the frame's lines, under the title.
            const QRect room = box->rect().adjusted(1, title.bottom() + 1, -1, -1);
            QRect previous;
            for (QAbstractButton* radio : group->buttons()) {
                QVERIFY2(room.contains(radio->geometry()), qPrintable(radio->text()));
                QVERIFY(!radio->geometry().intersects(previous));
                const int indicator = radio->style()->pixelMetric(
                    QStyle::PM_ExclusiveIndicatorHeight, nullptr, radio);
                QVERIFY(radio->height() >= indicator);
                previous = radio->geometry();
            }
        }
    }

    // Without IPAGothic the window says so once, over itself.
    void missingReportFontIsSaidOnce() {
        desktop_.ReportFont = false;
        auto w = NewWindow();
        QTRY_COMPARE(desktop_.Messages.size(), size_t(1));
        QVERIFY(desktop_.Messages[0].first.contains(QStringLiteral("IPAGothic")));
        w->hide();
        w->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(desktop_.Messages.size(), size_t(1));
    }

    // F1 when the desktop has no program to show the help text says so.
    void helpWithoutAViewerSaysSo() {
        auto w = NewWindow();
        const QString help = QCoreApplication::applicationDirPath() + "/Velk.Txt";
        const bool existed = QFileInfo::exists(help);
        if (!existed) WriteAll(help, "help\n");
        desktop_.ViewerShows = false;
        w->OnHelp();
        if (!existed) QFile::remove(help);
        QCOMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(desktop_.Messages[0].first,
                 QStringLiteral("ﾍﾙﾌﾟﾌｧｲﾙ %1 を表示するﾌﾟﾛｸﾞﾗﾑがありません").arg(help));
    }

    // Opened in one mode, the greyed fields of the other show the range in force, never a
    // date the dialog was made with.
    void periodDialogGreyedFieldsShowTheRangeInForce() {
        WriteAll(
            ini_,
            "[DATE]\r\nFROM=1998/04/01\r\nTO=1998/04/30\r\n[NUMBER]\r\nFROM=00101\r\nTO=00200\r\n");
        auto w = NewWindow();
        app::PeriodDialog* d = w->periodDialog();
        QDate from, to;
        WhenShown(
            d,
            [d, &from, &to] {
                from = d->DateFrom();
                to = d->DateTo();
            },
            false);
        w->OnNumbersClicked();
        QCOMPARE(from, QDate(1998, 4, 1));
        QCOMPARE(to, QDate(1998, 4, 30));
        std::string numberFrom, numberTo;
        WhenShown(
            d,
            [d, &numberFrom, &numberTo] {
                numberFrom = d->NumberFrom();
                numberTo = d->NumberTo();
            },
            false);
        w->OnDatesClicked();
        QCOMPARE(numberFrom, std::string("00101"));
        QCOMPARE(numberTo, std::string("00200"));
        // Nothing stored: the defaults the date mode opens with.
        WriteAll(ini_, "");
        auto fresh = NewWindow();
        WhenShown(
            fresh->periodDialog(),
            [&] {
                from = fresh->periodDialog()->DateFrom();
                to = fresh->periodDialog()->DateTo();
            },
            false);
        fresh->OnNumbersClicked();
        QCOMPARE(from, QDate(1987, 4, 1));
        QCOMPARE(to, QDate(1999, 3, 31));
    }

    // The window grows from its default size, never below it; the list, the rows below it and
    // the lower area follow. The size is kept in Velk.INI: as it is, or the size a maximised
    // window goes back to; a stored size the screen has no room for is cut to it.
    void windowGrowsAndKeepsItsSize() {
        {
            auto w = NewWindow();
            const int menu = w->menuBar()->height() + w->statusBar()->height();
            w->resize(900, menu + 600);
            QCOMPARE(w->centralWidget()->size(), QSize(900, 600));
            const int dx = 900 - 632, extra = 600 - 367, dy = extra / 4;
            QCOMPARE(w->logList->geometry(), QRect(64, 0, 313 + dx, 73 + dy));
            QCOMPARE(w->runButton->geometry(), QRect(552 + dx, 0, 73, 25));
            QCOMPARE(w->kindGroup->geometry(), QRect(384 + dx, 0, 161, 49));
            QCOMPARE(w->uncheckButton->geometry(), QRect(8, 0, 49, 17));
            QCOMPARE(w->patternEdit->geometry(), QRect(168, 80 + dy, 161 + dx, 20));
            QCOMPARE(w->patternApplyButton->geometry(), QRect(336 + dx, 80 + dy, 41, 17));
            QCOMPARE(w->dateRangeLabel->geometry(), QRect(88, 104 + dy, 145, 17));
            QCOMPARE(w->openFileButton->geometry(), QRect(8, 102 + dy, 49, 21));
            QCOMPARE(w->lowerTabs->geometry(), QRect(0, 125 + dy, 900, 242 + extra - dy));
            w->resize(300, 200);
            QCOMPARE(w->centralWidget()->size(), QSize(632, 367));
            QCOMPARE(w->logList->geometry(), QRect(64, 0, 313, 73));
            QCOMPARE(w->lowerTabs->geometry(), QRect(0, 125, 632, 242));
            w->resize(700, menu + 420);
            w->showMaximized();
            QTRY_VERIFY(w->isMaximized() && w->centralWidget()->width() != 700);
            w->close();
        }
        QVERIFY2(
            ReadAll(ini_).startsWith("[POS]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=700\r\nHEIGHT=420\r\n"),
            ReadAll(ini_).constData());
        {
            auto w = NewWindow();
            QCOMPARE(w->centralWidget()->size(), QSize(700, 420));
        }
        // The screen's available area (less a panel at the top here) holds the whole window,
        // frame and all: a size it has no room for is cut to it, a window reaching past it moved.
        desktop_.Screen = QRect(0, 30, 1024, 700);
        for (const char* stored : {"[POS]\r\nTOP=500\r\nLEFT=0\r\nWIDTH=5000\r\nHEIGHT=0x1388\r\n",
                                   "[POS]\r\nTOP=0\r\nLEFT=900\r\nWIDTH=1022\r\nHEIGHT=1000\r\n"}) {
            WriteAll(ini_, stored);
            auto w = NewWindow();
            QTRY_COMPARE(w->frameGeometry(), desktop_.Screen);
        }
        WriteAll(ini_, "[POS]\r\nTOP=650\r\nLEFT=300\r\n");
        auto w = NewWindow();
        QTRY_COMPARE(w->frameGeometry().bottom(), desktop_.Screen.bottom());
        QCOMPARE(w->frameGeometry().left(), 300);
        QCOMPARE(w->centralWidget()->size(), QSize(632, 367));
    }

    // 保存 offers CSV, JSON and HTML after today's types, each adding its extension; they are
    // written from the last run's result, byte for byte as velk-tally writes them, while the text
    // types save the view with its hand edits. A typed view without a run has nothing to export.
    void saveWritesTheExportsOfTheLastRun() {
        const QString cafe = Sample("cafe_1998-04.log"), gear = Sample("gear_1998-05.log");
        auto w = NewWindow();
        w->resultView->Append("typed by hand");
        const QString typed = dir_->filePath("typed.csv");
        desktop_.Choices.push_back({typed, 4});
        w->OnSaveClicked();
        QCOMPARE(desktop_.Beeps, 1);
        QCOMPARE(desktop_.Messages.back().first,
                 QStringLiteral("CSV・JSON・HTML は実行した集計の結果から書き出します\n"
                                "何も保存していません"));
        QVERIFY(!QFileInfo::exists(typed));

        w->OnFilesDropped({QFile::encodeName(cafe), QFile::encodeName(gear)});
        QTest::mouseClick(w->checkAllButton, Qt::LeftButton);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(w->LastResult() != nullptr);
        const app::FileDialogRequest& asked = desktop_.Dialogs.back();
        QCOMPARE(asked.Filters, (QStringList{QStringLiteral("Textﾌｧｲﾙ(*.TXT) (*.TXT)"),
                                             QStringLiteral("Logﾌｧｲﾙ(*.LOG) (*.LOG)"),
                                             QStringLiteral("Lstﾌｧｲﾙ(*.LST) (*.LST)"),
                                             QStringLiteral("全てのﾌｧｲﾙ(*.*) (*)"),
                                             QStringLiteral("CSVﾌｧｲﾙ(*.CSV) (*.csv)"),
                                             QStringLiteral("JSONﾌｧｲﾙ(*.JSON) (*.json)"),
                                             QStringLiteral("HTMLﾌｧｲﾙ(*.HTML) (*.html)")}));
        QCOMPARE(asked.Suffixes, (QStringList{"TXT", "LOG", "LST", "", "csv", "json", "html"}));

        struct Case {
            int type;
            const char* name;
            const char* format;
        };
        // An offered type's extension typed with the name decides over the type shown.
        for (const Case c :
             {Case{4, "r.csv", "csv"}, Case{5, "r.json", "json"}, Case{6, "r.html", "html"},
              Case{0, "x.csv", "csv"}, Case{4, "x.TXT", "text"}, Case{3, "x.Json", "json"},
              Case{6, "x.lst", "text"}, Case{5, "x.dat", "json"}, Case{0, "r.txt", "text"}}) {
            const QString saved = dir_->filePath(c.name), expected = dir_->filePath("cli.out");
            desktop_.Choices.push_back({saved, c.type});
            QTest::mouseClick(w->saveButton, Qt::LeftButton);
            QProcess tally;
            tally.start(VELK_TALLY, {"--format", c.format, "-o", expected, cafe, gear});
            QVERIFY(tally.waitForFinished(30000));
            QCOMPARE(tally.exitCode(), 0);
            QVERIFY(!ReadAll(saved).isEmpty());
            QCOMPARE(ReadAll(saved), ReadAll(expected));
        }
        // The type chosen last is where the dialog opens, with its extension.
        desktop_.Choices.push_back({});
        w->OnSaveClicked();
        QCOMPARE(desktop_.DialogStatesShown.back().FilterIndex, 0);
        desktop_.Choices.push_back({dir_->filePath("again.json"), 5});
        w->OnSaveClicked();
        desktop_.Choices.push_back({});
        w->OnSaveClicked();
        QCOMPARE(desktop_.DialogStatesShown.back().FilterIndex, 5);
        QCOMPARE(desktop_.DialogStatesShown.back().DefaultSuffix, QStringLiteral("json"));
        // A typed extension's type is the one the dialog opens on next.
        desktop_.Choices.push_back({dir_->filePath("again.html"), 0});
        w->OnSaveClicked();
        desktop_.Choices.push_back({});
        w->OnSaveClicked();
        QCOMPARE(desktop_.DialogStatesShown.back().FilterIndex, 6);
        QCOMPARE(desktop_.DialogStatesShown.back().DefaultSuffix, QStringLiteral("html"));

        // The page names the logs without their folders unless the dialog's check box (for
        // HTML alone) asks for the full paths, as --full-paths does.
        QCOMPARE(desktop_.Dialogs.back().Option,
                 QStringLiteral("HTML にログのフルパスを載せる(&P)"));
        QCOMPARE(desktop_.Dialogs.back().OptionType, 6);
        const QByteArray samples = QFileInfo(cafe).absolutePath().toUtf8();
        QVERIFY(!ReadAll(dir_->filePath("r.html")).contains(samples));
        desktop_.Choices.push_back({dir_->filePath("full.html"), 6, true});
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        desktop_.Choices.push_back({dir_->filePath("full.csv"), 4, true});
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        {
            const QString expected = dir_->filePath("cli.out");
            QProcess tally;
            tally.start(VELK_TALLY,
                        {"--format", "html", "--full-paths", "-o", expected, cafe, gear});
            QVERIFY(tally.waitForFinished(30000));
            QCOMPARE(tally.exitCode(), 0);
            QVERIFY(ReadAll(expected).contains(samples));
            QCOMPARE(ReadAll(dir_->filePath("full.html")), ReadAll(expected));
            QCOMPARE(ReadAll(dir_->filePath("full.csv")), ReadAll(dir_->filePath("r.csv")));
        }

        // A hand edit goes into the text, not into the exports.
        const QByteArray csv = ReadAll(dir_->filePath("r.csv"));
        app::TResultView* v = w->resultView;
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        v->moveCursor(QTextCursor::Start);
        v->moveCursor(QTextCursor::EndOfBlock);
        QTest::keyClick(v, Qt::Key_Exclam);
        for (const Case c : {Case{0, "edited.txt", ""}, Case{4, "edited.csv", ""}}) {
            desktop_.Choices.push_back({dir_->filePath(c.name), c.type});
            w->OnSaveClicked();
        }
        QVERIFY(
            ReadAll(dir_->filePath("edited.txt")).startsWith(Sjis("【発言文字数順集計】!\r\n")));
        QCOMPARE(ReadAll(dir_->filePath("edited.csv")), csv);
        QVERIFY(desktop_.Messages.size() == 1);
    }

    // グラフ: the run's four charts from its chart data, in its colours and the IPA face; the
    // exact figures on pointing; each chart saved as PNG or SVG.
    void chartTabDrawsTheRunAndSavesPictures() {
        auto w = NewWindow();
        w->OnFilesDropped({QFile::encodeName(Sample("cafe_1998-04.log")),
                           QFile::encodeName(Sample("gear_1998-05.log"))});
        QTest::mouseClick(w->checkAllButton, Qt::LeftButton);
        QTest::mouseClick(w->runButton, Qt::LeftButton);
        QVERIFY(WaitForRun(w.get()));
        app::TChartPanel* panel = w->chartPanel;
        QVERIFY(panel->HasData());
        QVERIFY(!panel->corner->isVisible());
        w->lowerTabs->setCurrentWidget(panel);
        QVERIFY(panel->corner->isVisible());
        const exports::TChartData data = exports::MakeChartData(*w->LastResult());
        QCOMPARE(panel->chooser->count(), 4);
        QCOMPARE(panel->chooser->itemText(0),
                 QString::fromStdString(exports::ActivityTitle(data.Activity)));
        QVERIFY(panel->chooser->itemText(0).startsWith(QStringLiteral("発言の推移（")));
        QCOMPARE(panel->chooser->itemText(1), QStringLiteral("曜日・時間帯別の発言数"));
        QCOMPARE(panel->chooser->itemText(2), QStringLiteral("メンバー別の文字数（引用外・引用）"));
        QCOMPARE(panel->chooser->itemText(3), QStringLiteral("ログファイル別の発言数"));

        // Activity: a stacked set per member in the palette's colours, and the characters' line.
        panel->chooser->setCurrentIndex(0);
        QChart* chart = panel->view->chart();
        QCOMPARE(chart->series().size(), 2);
        auto* stack = qobject_cast<QStackedBarSeries*>(chart->series()[0]);
        QVERIFY(stack != nullptr);
        QCOMPARE(stack->count(), 4);  // four members, no その他
        for (int s = 0; s < stack->count(); ++s) {
            const exports::TSeries& series = data.Activity.Posts[static_cast<size_t>(s)];
            QCOMPARE(stack->barSets()[s]->label(), QString::fromStdString(series.Name));
            QCOMPARE(stack->barSets()[s]->color(), QColor(QString::fromStdString(series.Colour)));
            for (size_t i = 0; i < series.Values.size(); ++i)
                QCOMPARE(stack->barSets()[s]->at(static_cast<int>(i)), qreal(series.Values[i]));
        }
        for (QAbstractAxis* axis : chart->axes())
            QCOMPARE(QFontInfo(axis->labelsFont()).family(), QStringLiteral("IPAPGothic"));
        const size_t day = static_cast<size_t>(std::find_if(data.Activity.Posts[0].Values.begin(),
                                                            data.Activity.Posts[0].Values.end(),
                                                            [](int64_t v) { return v > 0; }) -
                                               data.Activity.Posts[0].Values.begin());
        emit stack->barSets()[0]->hovered(true, static_cast<int>(day));
        QCOMPARE(panel->LastTip(),
                 QString::fromStdString(exports::ActivitySeriesTip(data.Activity, 0, day) + "\n" +
                                        exports::ActivityPeriodTip(data.Activity, day)));
        QVERIFY(panel->LastTip().contains(QStringLiteral("ひばり (MRB20001): 発言数 ")));

        // The heatmap: a cell per weekday and hour in the chart data's colours, filling its
        // hour and day but for a line of white, and the exact figures on pointing.
        panel->chooser->setCurrentIndex(1);
        QCOMPARE(HeatmapCells(panel, data.Heatmap), 6);  // the six posts fall in six hours
        // Large and tall: still no band of white between the days.
        w->resize(1500, 1100);
        QTest::qWait(50);
        QCOMPARE(HeatmapCells(panel, data.Heatmap), 6);
        w->resize(632, w->menuBar()->height() + w->statusBar()->height() + 367);
        QTest::qWait(50);

        // Members: own and quoted characters stacked, in report order from the top (the
        // categories count up from the axis).
        panel->chooser->setCurrentIndex(2);
        auto* members =
            qobject_cast<QHorizontalStackedBarSeries*>(panel->view->chart()->series().value(0));
        QVERIFY(members != nullptr);
        QCOMPARE(members->barSets()[0]->color(), QColor(0x00, 0x72, 0xB2));
        QCOMPARE(members->barSets()[1]->color(), QColor(0xE6, 0x9F, 0x00));
        auto* handles =
            qobject_cast<QBarCategoryAxis*>(panel->view->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(handles != nullptr);
        QCOMPARE(handles->categories(),
                 (QStringList{"うみねこ", "つばめ", "かもめ＠外出中", "ひばり"}));
        QCOMPARE(members->barSets()[0]->at(3) + members->barSets()[1]->at(3), 111.0);
        QCOMPARE(members->barSets()[1]->at(3), 45.0);
        // Either part tells the member's whole line, once; the scale says what it counts.
        for (int part = 0; part < 2; ++part) {
            emit members->barSets()[part]->hovered(true, 3);
            QCOMPARE(panel->LastTip(),
                     QStringLiteral("ひばり (MRB20001): 引用外 66, 引用 45, 計 111 (40.54%)"));
        }
        QCOMPARE(panel->view->chart()->axes(Qt::Horizontal).value(0)->titleText(),
                 QStringLiteral("文字数"));

        // Files: posts per log, labelled with its name.
        panel->chooser->setCurrentIndex(3);
        auto* files = qobject_cast<QHorizontalBarSeries*>(panel->view->chart()->series().value(0));
        QVERIFY(files != nullptr);
        QCOMPARE(files->barSets()[0]->count(), 2);
        auto* names =
            qobject_cast<QBarCategoryAxis*>(panel->view->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(names != nullptr);
        QCOMPARE(names->categories(), (QStringList{"gear_1998-05.log", "cafe_1998-04.log"}));
        emit files->barSets()[0]->hovered(true, 0);
        QCOMPARE(panel->LastTip(), Sample("gear_1998-05.log") + QStringLiteral(": 発言数 ") +
                                       QString::number(data.Files.Posts[1]));

        // Saved: the chart shown, as SVG or PNG, drawn with its title, 960 pixels wide.
        panel->chooser->setCurrentIndex(2);
        const QString svg = dir_->filePath("members.svg"), png = dir_->filePath("members.png");
        desktop_.Choices.push_back({svg, 1});
        QTest::mouseClick(panel->saveButton, Qt::LeftButton);
        const QByteArray svgBytes = ReadAll(svg);
        QVERIFY(svgBytes.startsWith("<?xml"));
        QVERIFY(svgBytes.contains("<svg"));
        QVERIFY(svgBytes.contains("width=\"254mm\""));  // 960 pixels at 96 an inch
        QVERIFY(svgBytes.contains("viewBox=\"0 0 960 "));
        QVERIFY(svgBytes.contains(QStringLiteral("メンバー別の文字数（引用外・引用）").toUtf8()));
        QVERIFY(svgBytes.contains(QStringLiteral("ひばり").toUtf8()));
        QCOMPARE(desktop_.Dialogs.back().Filters,
                 (QStringList{QStringLiteral("PNGﾌｧｲﾙ(*.PNG) (*.png)"),
                              QStringLiteral("SVGﾌｧｲﾙ(*.SVG) (*.svg)")}));
        QCOMPARE(desktop_.Dialogs.back().Suffixes, (QStringList{"png", "svg"}));
        desktop_.Choices.push_back({png, 0});
        QTest::mouseClick(panel->saveButton, Qt::LeftButton);
        QImage picture;
        QVERIFY(picture.load(png, "PNG"));
        QCOMPARE(picture.width(), 960);
        bool ownBar = false, quotedBar = false;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) {
                ownBar = ownBar || picture.pixelColor(x, y) == QColor(0x00, 0x72, 0xB2);
                quotedBar = quotedBar || picture.pixelColor(x, y) == QColor(0xE6, 0x9F, 0x00);
            }
        QVERIFY(ownBar && quotedBar);
        QVERIFY(desktop_.Messages.empty());
    }

    // A run without a counted post: the charts that have nothing to draw say so and cannot be
    // saved; the logs' chart shows its zero.
    void chartsWithoutPostsSaySo() {
        const QString log = dir_->filePath("deleted.log");
        WriteAll(log, "00013/00999 ********  " + QByteArray(16, ' ') + " " + Sjis("削除") +
                          "\r\n( 3)   98/04/03 00:01\r\nxxxxx\r\n");
        auto w = NewWindow();
        w->OnFilesDropped({QFile::encodeName(log)});
        w->logList->item(0)->setCheckState(Qt::Checked);
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(desktop_.Messages.empty());
        app::TChartPanel* panel = w->chartPanel;
        w->lowerTabs->setCurrentWidget(panel);
        QCOMPARE(panel->chooser->itemText(0), QStringLiteral("発言の推移"));
        for (int k = 0; k < app::kChartKinds; ++k) {
            panel->chooser->setCurrentIndex(k);
            const bool empty = k != 3;
            QCOMPARE(panel->view->chart()->series().isEmpty(), empty);
            QCOMPARE(panel->saveButton->isEnabled(), !empty);
            if (empty) {
                w->OnSaveChartClicked();
                QVERIFY(desktop_.Dialogs.empty());
            }
        }
    }

    // Esc or ｷｬﾝｾﾙ during a long run: the view stays empty, the last run's charts and result
    // are gone, and nothing else changes; the controls and the focus come back.
    void cancelLeavesTheViewEmptyAndChangesNothingElse() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->OnFilesDropped({QFile::encodeName(Sample("cafe_1998-04.log")),
                           QFile::encodeName(Sample("gear_1998-05.log"))});
        QTest::mouseClick(w->checkAllButton, Qt::LeftButton);
        for (const bool byEsc : {false, true}) {
            w->runButton->setFocus();
            w->OnRunClicked();
            QVERIFY(WaitForRun(w.get()));
            QVERIFY(w->resultView->LineCount() > 0);
            QVERIFY(w->chartPanel->HasData());
            QVERIFY(w->LastResult() != nullptr);
            QVERIFY(w->readingNoteLabel->text().isEmpty());
            const QStringList list = ListTexts(w->logList);
            const QString pattern = w->patternEdit->text();
            TGate gate;
            const auto release = qScopeGuard([&gate] { gate.Open(); });
            w->SetRunMatcher(GatedMatcher(gate));
            w->OnRunClicked();
            QTRY_VERIFY(w->progressPanel->isVisible());
            // The first log is read, the second not yet: part of the bar.
            QCOMPARE(w->progressBar->maximum(), 1000);
            QTRY_VERIFY(w->progressBar->value() > 0);
            QVERIFY(w->progressBar->value() < 1000);
            QVERIFY(w->progressPanel->geometry().intersects(
                QRect(w->lowerTabs->mapTo(w.get(), QPoint()), w->lowerTabs->size())));
            if (byEsc)
                QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
            else
                QTest::mouseClick(w->cancelButton, Qt::LeftButton);
            gate.Open();
            QVERIFY(WaitForRun(w.get()));
            QCOMPARE(w->resultView->LineCount(), size_t(0));
            // The empty view is said to be a cancelled run, not an empty log.
            QCOMPARE(w->readingNoteLabel->text(), QStringLiteral("集計をｷｬﾝｾﾙしました"));
            QVERIFY(!w->chartPanel->HasData());
            QVERIFY(w->chartPanel->view->chart()->series().isEmpty());
            QCOMPARE(w->LastResult(), nullptr);
            QVERIFY(!w->progressPanel->isVisible());
            QVERIFY(w->centralWidget()->isEnabled());
            QCOMPARE(ListTexts(w->logList), list);
            QCOMPARE(w->patternEdit->text(), pattern);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->runButton));
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            QVERIFY(desktop_.Messages.empty());
            QTest::mouseClick(w->saveButton, Qt::LeftButton);
            QVERIFY(desktop_.Dialogs.empty());  // nothing to save
            w->SetRunMatcher(app::TTallyJob::PatternMatcher());
        }
    }

    // Closing the window, or destroying it, during a run stops the run and waits for it; a
    // close still saves the settings.
    void closingDuringARunStopsItCleanly() {
        const QString cafe = Sample("cafe_1998-04.log");
        for (const bool byClose : {true, false}) {
            QFile::remove(ini_);
            TGate gate;
            std::thread opener;
            {
                auto w = NewWindow();
                w->OnFilesDropped({QFile::encodeName(cafe)});
                w->logList->item(0)->setCheckState(Qt::Checked);
                w->SetRunMatcher(GatedMatcher(gate));
                w->OnRunClicked();
                QVERIFY(w->Running());
                // The run stays held until the window has asked it to stop.
                opener = std::thread([&gate] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    gate.Open();
                });
                if (byClose) {
                    w->close();
                    QVERIFY(!w->Running());
                    QCOMPARE(w->resultView->LineCount(), size_t(0));
                    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
                }
            }
            opener.join();
            QVERIFY(desktop_.Messages.empty());
            QCOMPARE(ReadAll(ini_).contains("LOGFILE01=" + QFile::encodeName(cafe) + "\r\n"),
                     byClose);
        }
    }

    // Another user's Velk.INI was passed over at start: said once, and with no place left for
    // the settings the window saves nothing at close.
    void passedOverSettingsAreSaidAndNothingIsSaved() {
        QFile::remove(ini_);
        {
            TFakeDesktop desktop;
            auto w = std::make_unique<app::MainWindow>(desktop, std::string(),
                                                       app::SystemEnvironment(),
                                                       aircraft::TLogFolderBrowser::Environment{});
            w->show();
            w->NoteSettingsPassedOver(
                {files::Blocker::Kind::OthersFile, "/srv/velk/Velk.INI", 0});
            QTRY_COMPARE(desktop.Messages.size(), size_t(1));
            QCOMPARE(desktop.Messages[0].first,
                     QStringLiteral("/srv/velk/Velk.INI は他のﾕｰｻﾞｰ (root) のﾌｧｲﾙです\n"
                                    "読み込まず、書き換えもしません。設定は保存しません"));
            w->close();
            QCOMPARE(desktop.Messages.size(), size_t(1));  // no failed save said
        }
        auto w = NewWindow();
        w->NoteSettingsPassedOver({files::Blocker::Kind::OthersLink, "/srv/velk/Velk.INI", 0});
        QTRY_COMPARE(desktop_.Messages.size(), size_t(1));
        QCOMPARE(desktop_.Messages[0].first,
                 QStringLiteral("/srv/velk/Velk.INI は他のﾕｰｻﾞｰ (root) のﾘﾝｸです\n"
                                "読み込まず、書き換えもしません。設定は %1 に保存します")
                     .arg(ini_));
    }

    // 保存 over another user's file in a folder others may write: refused, saying whose it is.
    void saveOverAnotherUsersFileSaysWhose() {
        if (geteuid() != 0 || getpwnam("nobody") == nullptr)
            QSKIP("acting as a second local user needs root and the user nobody");
        auto w = NewWindow();
        w->resultView->Append("report line");
        QTemporaryDir shared;
        chmod(QFile::encodeName(shared.path()).constData(), 01777);
        const QString target = shared.filePath("theirs.txt");
        WriteAll(target, "theirs\r\n");
        QCOMPARE(chown(QFile::encodeName(target).constData(), getpwnam("nobody")->pw_uid,
                       static_cast<gid_t>(-1)),
                 0);
        chmod(QFile::encodeName(target).constData(), 0666);
        desktop_.Choices.push_back({target, 0});
        desktop_.Answers.push_back(true);
        w->saveButton->click();
        QVERIFY(desktop_.Questions.isEmpty());
        QCOMPARE(desktop_.Messages.back().first,
                 QStringLiteral("ﾌｧｲﾙ %1 を作成できません.\n%1 は他のﾕｰｻﾞｰ (nobody) のﾌｧｲﾙです")
                     .arg(target));
        QCOMPARE(ReadAll(target), QByteArray("theirs\r\n"));
    }

    // Runs that never end by themselves: a log that is /dev/zero, a FIFO nobody writes to, and one
    // line of a terabyte of NUL (holes) after a post. キャンセル, Esc and closing the window end
    // each (the run would otherwise go on for ever, and the window with it); a close saves the
    // settings.
    void cancelAndCloseEndRunsThatNeverEnd() {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.path() + "/fifo.log");
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const QByteArray sparse = QFile::encodeName(dir.path() + "/sparse.log");
        {
            QFile file(QFile::decodeName(sparse));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QFile sample(Sample("cafe_1998-04.log"));
            QVERIFY(sample.open(QIODevice::ReadOnly));
            file.write(sample.readAll());
            QVERIFY(file.resize(qint64{1} << 40));
        }
        for (const QByteArray& log : {QByteArray("/dev/zero"), fifo, sparse}) {
            for (const char* how : {"cancel", "escape", "close"}) {
                qInfo() << log << how;
                QFile::remove(ini_);
                auto w = NewWindow();
                w->OnFilesDropped({log});
                w->logList->item(0)->setCheckState(Qt::Checked);
                w->OnRunClicked();
                QVERIFY(w->Running());
                if (std::string_view(how) == "close") {
                    w->close();
                    QVERIFY(!w->Running());
                    QVERIFY(ReadAll(ini_).contains("LOGFILE01=" + log + "\r\n"));
                    continue;
                }
                QTRY_VERIFY(w->progressPanel->isVisible());
                if (std::string_view(how) == "cancel")
                    QTest::mouseClick(w->cancelButton, Qt::LeftButton);
                else
                    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
                QVERIFY(WaitForRun(w.get()));
                QCOMPARE(w->resultView->LineCount(), size_t(0));
                QVERIFY(w->centralWidget()->isEnabled());
                QVERIFY(desktop_.Messages.empty());
            }
        }
    }

    void singleInstanceHandsPathsToTheFirst() {
        QTemporaryDir runtime;
        // Declared in this order so that, should a check fail, the first ends before the
        // hand-over is waited for (it then returns) and the second outlives it.
        std::unique_ptr<app::TSingleInstance> second;
        std::future<app::TSingleInstance::HandResult> handing;
        app::TSingleInstance first(runtime.path() + "/velk", "Dyggr9147");
        QCOMPARE(first.GetRole(), app::TSingleInstance::Role::First);
        first.Listen();
        QList<QByteArray> got;
        connect(&first, &app::TSingleInstance::PathsReceived, this,
                [&got](const QList<QByteArray>& paths) { got = paths; });
        second = std::make_unique<app::TSingleInstance>(runtime.path() + "/velk", "Dyggr9147");
        QCOMPARE(second->GetRole(), app::TSingleInstance::Role::Second);
        const QList<QByteArray> paths{"/tmp/a.log", QByteArray("/tmp/\xff\xfe.log")};
        // The later start waits for the first's answer, which this thread's event loop gives.
        handing = std::async(std::launch::async, [&] { return second->Hand(paths); });
        QTRY_COMPARE(got, paths);
        QTRY_VERIFY(handing.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(handing.get(), app::TSingleInstance::HandResult::Delivered);
        QCOMPARE(app::TSingleInstance("", "Dyggr9147").GetRole(), app::TSingleInstance::Role::Unguarded);
    }

    // A first busy longer than any fixed wait (a long run): a later start with 10,000 paths
    // waits, and every path arrives in order once the first reads again.
    void singleInstanceWaitsForABusyFirst() {
        QTemporaryDir runtime;
        std::unique_ptr<app::TSingleInstance> second;  // the order as above
        std::future<app::TSingleInstance::HandResult> handing;
        app::TSingleInstance first(runtime.path() + "/velk", "Dyggr9147");
        first.Listen();
        QList<QByteArray> got;
        connect(&first, &app::TSingleInstance::PathsReceived, this,
                [&got](const QList<QByteArray>& paths) { got += paths; });
        second = std::make_unique<app::TSingleInstance>(runtime.path() + "/velk", "Dyggr9147");
        QList<QByteArray> paths;
        for (int i = 0; i < 10000; ++i)
            paths << QByteArray("/logs/forum/") + QByteArray::number(i) + "/MES_01.LOG";
        handing = std::async(std::launch::async, [&] { return second->Hand(paths); });
        QThread::sleep(3);  // busy: no event is handled
        QVERIFY(handing.wait_for(std::chrono::seconds(0)) == std::future_status::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(
            handing.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
        QCOMPARE(handing.get(), app::TSingleInstance::HandResult::Delivered);
        QCOMPARE(got, paths);
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
