// The ことば tab: 集計 on the run's logs (top words, the member chooser, one word by month), its
// saves (velk-tally --words' bytes), art posts left out from the 実行 menu, ｷｬﾝｾﾙ, a stop list
// of the user's passed over, and a machine without a dictionary. Offscreen.
#include <QAction>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "app/tally_job.h"
#include "app/words_page.h"
#include "bench/log_generator.h"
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

QByteArray Sjis(const char* utf8) {
    return QByteArray::fromStdString(sjis::Cp932(utf8));
}

bool WaitForRun(app::MainWindow* w) {
    if (!w->Running()) return true;
    QSignalSpy ended(w, &app::MainWindow::RunFinished);
    return ended.wait(60000);
}

bool WaitForCount(app::MainWindow* w) {
    if (!w->Running()) return true;
    QSignalSpy ended(w->wordsPage, &app::TWordsPage::CountFinished);
    return ended.wait(120000);
}

// Two members; かもめ laughs and asks, and posts an ASCII-art post of five lines of symbols.
QByteArray ArtLog() {
    return Sjis(
        "00001/00003 MRB20001  ひばり           映画の話\r\n"
        "( 1)   98/04/01 09:15  （2行）\r\n"
        "昨日は映画を見ました。\r\n"
        "> 引用された喫茶店の話\r\n"
        "00002/00003 KTA01234  かもめ           Re:映画の話\r\n"
        "( 1)   98/04/02 10:00  （2行）\r\n"
        "映画はどうでしたか？\r\n"
        "楽しそうですね（笑）\r\n"
        "00003/00003 KTA01234  かもめ           絵\r\n"
        "( 1)   98/05/03 11:00  （5行）\r\n"
        "　　＿＿＿＿＿\r\n"
        "　／　　　　　＼\r\n"
        "（　・　　・　）\r\n"
        "（　　　▽　　）\r\n"
        "　＼＿＿＿＿／\r\n");
}

// The window's quote test, held on the first call from another thread once armed, until
// released: a word count caught while it reads.
struct TPause {
    std::atomic<bool> armed{false};
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
};

class TPausingMatcher : public engine::TQuoteMatcher {
public:
    TPausingMatcher(TPause& pause, std::unique_ptr<engine::TQuoteMatcher> inner)
        : pause_(pause), inner_(std::move(inner)) {}
    int32_t Match(std::string_view line) const override {
        if (pause_.armed && QThread::currentThread() != qApp->thread()) {
            pause_.held = true;
            while (!pause_.released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return inner_->Match(line);
    }

private:
    TPause& pause_;
    std::unique_ptr<engine::TQuoteMatcher> inner_;
};

class WordsTabTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString ini_;
    TFakeDesktop desktop_;

    std::unique_ptr<app::MainWindow> NewWindow() {
        app::SettingsEnvironment env = app::SystemEnvironment();
        env.Today = [this] { return desktop_.Day; };
        aircraft::TLogFolderBrowser::Environment browser;
        browser.FindAirCraftFolder = [] { return std::string(); };
        auto w = std::make_unique<app::MainWindow>(desktop_, QFile::encodeName(ini_).toStdString(),
                                                   env, browser);
        w->resize(900, 600);
        w->show();
        return w;
    }

    std::unique_ptr<app::MainWindow> RunWindow(const QStringList& logs) {
        auto w = NewWindow();
        QList<QByteArray> paths;
        for (const QString& log : logs) paths << QFile::encodeName(log);
        w->OnPathsGiven(paths);
        w->OnRunClicked();
        if (!WaitForRun(w.get()) || w->LastResult() == nullptr) return nullptr;
        return w;
    }

    static QStringList Samples() {
        return {QStringLiteral(VELK_SAMPLES "/cafe_1998-04.log"),
                QStringLiteral(VELK_SAMPLES "/gear_1998-05.log")};
    }

    // What velk-tally writes for args.
    static QByteArray Tally(const QStringList& args) {
        QProcess tally;
        tally.start(VELK_TALLY, args);
        if (!tally.waitForFinished(60000) || tally.exitCode() != 0) return QByteArray();
        return tally.readAllStandardOutput();
    }

    // The window's save of the run as type (4 CSV, 5 JSON, 6 HTML).
    QByteArray Saved(app::MainWindow& w, int type, const QString& name) {
        const QString path = dir_->filePath(name);
        desktop_.Choices.push_back({path, type});
        w.OnSaveClicked();
        return ReadAll(path);
    }

    // The names of the top words' bars, the first at the top.
    static QStringList BarNames(const app::TWordsPage& page) {
        QChart* chart = page.view->chart();
        for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
            if (auto* names = qobject_cast<QBarCategoryAxis*>(axis)) {
                QStringList rows = names->categories();
                std::reverse(rows.begin(), rows.end());
                return rows;
            }
        return {};
    }

    void Shot(app::MainWindow& w, const QString& name) {
        const QByteArray out = qgetenv("VELK_SCREENSHOTS");
        if (out.isEmpty()) return;
        QTest::qWait(50);
        QVERIFY(w.grab().save(QFile::decodeName(out) + QStringLiteral("/") + name + ".png"));
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        ini_ = dir_->filePath("Velk.INI");
        desktop_ = TFakeDesktop();
        // No stop list of the user's: the shipped one, for the window and velk-tally alike.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->filePath("config")));
    }

    // The tab stands fourth; 集計 waits for a run, and a run does not count words by itself.
    void countsOnlyWhenAsked() {
        auto w = NewWindow();
        QCOMPARE(w->lowerTabs->count(), 4);
        QCOMPARE(w->lowerTabs->tabText(3), QStringLiteral("ことば"));
        QVERIFY(!w->wordsPage->countButton->isEnabled());
        w = RunWindow(Samples());
        QVERIFY(w);
        app::TWordsPage* page = w->wordsPage;
        QVERIFY(page->countButton->isEnabled());
        QVERIFY(page->Words() == nullptr);
        QVERIFY(!page->memberBox->isEnabled());
        // Before 集計 the exports are the tally's alone.
        QCOMPARE(Saved(*w, 5, "plain.json"), Tally(QStringList{"--format", "json"} + Samples()));
    }

    // 集計 on the samples: the top words as bars, the count said, each member's words and
    // keywords with their score and expressions, a word's months; a new 実行 forgets them.
    void countShowsTopWordsAndMembers() {
        auto w = RunWindow(Samples());
        QVERIFY(w);
        app::TWordsPage* page = w->wordsPage;
        w->lowerTabs->setCurrentWidget(page);
        QTest::mouseClick(page->countButton, Qt::LeftButton);
        QVERIFY(WaitForCount(w.get()));
        QVERIFY(page->Words() != nullptr);
        const QStringList bars = BarNames(*page);
        QVERIFY(bars.size() >= 4);
        // Ties by the word's bytes: メニュー, モデム, 春 (3 uses each), then 速度 (2).
        QCOMPARE(bars.mid(0, 4), (QStringList{"メニュー", "モデム", "春", "速度"}));
        QVERIFY(page->statusLabel->text().startsWith(QStringLiteral("33 語")));
        // The dictionary's folder as MeCab reports it, as the JSON's "dictionary" gives it.
        QVERIFY(!page->Words()->Dictionary.empty());
        QVERIFY(
            page->statusLabel->text().contains(QString::fromStdString(page->Words()->Dictionary)));

        // The chooser lists the report's members in its order, the first shown.
        QCOMPARE(page->memberBox->count(), 4);
        QCOMPARE(page->memberBox->itemText(0), QStringLiteral("MRB20001 ひばり"));
        QCOMPARE(page->memberBox->currentIndex(), 0);
        const QString first = page->memberText->toPlainText();
        QVERIFY(first.contains(QStringLiteral("モデム")));
        QVERIFY(first.contains(QStringLiteral("2.2")));  // kbps's keyness, G² 2.248
        QVERIFY(first.contains(QStringLiteral("笑い")));
        QVERIFY(!first.contains(QStringLiteral("買い替える")));
        page->memberBox->setCurrentIndex(3);
        const QString fourth = page->memberText->toPlainText();
        QVERIFY(fourth.contains(QStringLiteral("NKT00042 うみねこ")));
        QVERIFY(fourth.contains(QStringLiteral("買い替える")));
        QVERIFY(fourth.contains(QStringLiteral("4.6")));  // G² 4.605
        Shot(*w, "words-tab");

        // A word typed in the box: its uses per month, every month of the run (April, May).
        page->wordEdit->setText(QStringLiteral("モデム"));
        QTest::keyClick(page->wordEdit, Qt::Key_Return);
        QChart* chart = page->view->chart();
        QVERIFY(chart->title().contains(QStringLiteral("モデム")));
        QCOMPARE(chart->series().size(), 1);
        auto* line = qobject_cast<QLineSeries*>(chart->series().front());
        QVERIFY(line != nullptr);
        QCOMPARE(line->count(), 2);
        QCOMPARE(line->at(0).y() + line->at(1).y(), 3.0);
        QCOMPARE(line->at(1).y(), 3.0);  // gear_1998-05: the modem talk is all May's
        Shot(*w, "words-month");
        // A word never counted is said; emptied, the box gives the top words back.
        page->wordEdit->setText(QStringLiteral("潜水艦"));
        QTest::keyClick(page->wordEdit, Qt::Key_Return);
        QVERIFY(page->view->chart()->title().contains(QStringLiteral("数えられていません")));
        page->wordEdit->clear();
        QCOMPARE(BarNames(*page).mid(0, 4), bars.mid(0, 4));

        // A new 実行 forgets the count: the exports go back to the tally's.
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(page->Words() == nullptr);
        QVERIFY(page->countButton->isEnabled());
    }

    // Saved after 集計: what velk-tally --words writes for the same logs, as JSON, HTML and CSV.
    void savesAreVelkTallyWordsBytes() {
        auto w = RunWindow(Samples());
        QVERIFY(w);
        w->Guard([&] { w->wordsPage->Count(); });
        QVERIFY(WaitForCount(w.get()));
        QVERIFY(w->wordsPage->Words() != nullptr);
        const QByteArray json = Saved(*w, 5, "w.json");
        QVERIFY(json.contains("\"words\""));
        QCOMPARE(json, Tally(QStringList{"--words", "--format", "json"} + Samples()));
        QCOMPARE(Saved(*w, 6, "w.html"),
                 Tally(QStringList{"--words", "--format", "html"} + Samples()));
        QCOMPARE(Saved(*w, 4, "w.csv"),
                 Tally(QStringList{"--words", "--format", "csv"} + Samples()));
    }

    // The 実行 menu's check box leaves art posts out of the ranking of the next run, as
    // --exclude-art does, and the count after it too; unchecked, the next run counts them.
    void artPostsLeftOut() {
        const QString log = dir_->filePath("art.log");
        WriteAll(log, ArtLog());
        auto w = NewWindow();
        QVERIFY(!w->excludeArtAction->isChecked());
        w->OnPathsGiven({QFile::encodeName(log)});
        w->excludeArtAction->trigger();
        QVERIFY(w->excludeArtAction->isChecked());
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(w->LastResult() != nullptr);
        QCOMPARE(w->LastResult()->Totals.Posts, int64_t{2});
        QCOMPARE(Saved(*w, 5, "art.json"),
                 Tally(QStringList{"--exclude-art", "--format", "json", log}));
        w->Guard([&] { w->wordsPage->Count(); });
        QVERIFY(WaitForCount(w.get()));
        QVERIFY(w->wordsPage->Words() != nullptr);
        QCOMPARE(w->wordsPage->Words()->ArtPosts.size(), size_t{1});
        QCOMPARE(Saved(*w, 5, "artw.json"),
                 Tally(QStringList{"--words", "--exclude-art", "--format", "json", log}));
        // かもめ's page: her question and laugh per 100 posts (one post counted), her art post.
        w->wordsPage->memberBox->setCurrentIndex(w->LastResult()->Members[0].ID == "KTA01234" ? 0
                                                                                              : 1);
        const QString page = w->wordsPage->memberText->toPlainText();
        QVERIFY(page.contains(QStringLiteral("100.0")));
        QVERIFY(page.contains(QStringLiteral("アスキーアート")));

        w->excludeArtAction->trigger();
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QCOMPARE(w->LastResult()->Totals.Posts, int64_t{3});
        QCOMPARE(Saved(*w, 5, "all.json"), Tally(QStringList{"--format", "json", log}));
    }

    // ｷｬﾝｾﾙ stops the count where it is: nothing counted, the tab says so, the run stays.
    void cancelStopsTheCount() {
        const QString big = dir_->filePath("big.log");
        {
            QFile out(big);
            QVERIFY(out.open(QIODevice::WriteOnly));
            bench::TLogShape shape;
            shape.Bytes = 4'000'000;
            bench::GenerateLog(shape, [&out](const std::string& block) {
                out.write(block.data(), static_cast<qint64>(block.size()));
            });
        }
        TPause pause;
        auto w = NewWindow();
        w->SetRunMatcher([&pause](const std::string& pattern) {
            return std::make_unique<TPausingMatcher>(pause,
                                                     app::TTallyJob::PatternMatcher()(pattern));
        });
        w->OnPathsGiven({QFile::encodeName(big)});
        w->OnRunClicked();
        QVERIFY(WaitForRun(w.get()));
        QVERIFY(w->LastResult() != nullptr);
        w->SetGreyAfter(std::chrono::milliseconds(0));
        pause.armed = true;
        QTest::mouseClick(w->wordsPage->countButton, Qt::LeftButton);
        QVERIFY(w->Running());
        QTRY_VERIFY_WITH_TIMEOUT(pause.held.load(), 20000);
        // The run's progress panel and ｷｬﾝｾﾙ stand over the lower area meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(w->progressPanel->isVisible(), 5000);
        QTest::mouseClick(w->cancelButton, Qt::LeftButton);
        pause.released = true;
        QVERIFY(WaitForCount(w.get()));
        QVERIFY(!w->Running());
        QVERIFY(w->wordsPage->Words() == nullptr);
        QCOMPARE(w->wordsPage->statusLabel->text(), QStringLiteral("集計をｷｬﾝｾﾙしました"));
        QVERIFY(w->LastResult() != nullptr);
        QVERIFY(w->wordsPage->countButton->isEnabled());
    }

    // A stop list of the user's that is passed over for the shipped one is said beside the count,
    // as velk-tally says it on standard error: one saved in Shift-JIS is not UTF-8, so the words
    // the user listed count again, and the tab must say why.
    void passedOverStopListIsSaid() {
        const QString folder = dir_->filePath("config/velk");
        QVERIFY(QDir().mkpath(folder));
        const QString list = folder + QStringLiteral("/stopwords.txt");
        WriteAll(list, Sjis("メニュー\r\nモデム\r\n"));
        auto w = RunWindow(Samples());
        QVERIFY(w);
        w->Guard([&] { w->wordsPage->Count(); });
        QVERIFY(WaitForCount(w.get()));
        QVERIFY(w->wordsPage->Words() != nullptr);
        const QString said = w->wordsPage->statusLabel->text();
        QVERIFY2(said.contains(QStringLiteral(" 語 (辞書 ")), qPrintable(said));
        const QString note =
            QStringLiteral("除外語ﾘｽﾄ %1 は UTF-8 ではありません。同梱のﾘｽﾄを使います").arg(list);
        QVERIFY2(said.contains(note), qPrintable(said));
        QProcess tally;
        tally.start(VELK_TALLY, QStringList{"--words", "--format", "json"} + Samples());
        QVERIFY(tally.waitForFinished(60000));
        QCOMPARE(tally.exitCode(), 0);
        QVERIFY(QString::fromUtf8(tally.readAllStandardError()).contains(note));
        // The shipped list was used: the user's words were counted.
        QVERIFY(BarNames(*w->wordsPage).contains(QStringLiteral("メニュー")));
        QVERIFY(desktop_.Messages.empty());

        // A list that is read says nothing and takes its words out.
        WriteAll(list, QByteArray("メニュー\nモデム\n"));
        w->Guard([&] { w->wordsPage->Count(); });
        QVERIFY(WaitForCount(w.get()));
        QVERIFY(w->wordsPage->Words() != nullptr);
        QVERIFY(!w->wordsPage->statusLabel->text().contains(QStringLiteral("除外語")));
        QVERIFY(!BarNames(*w->wordsPage).contains(QStringLiteral("メニュー")));
    }

    // No dictionary: the tab says what the command line says, naming the package; the run's
    // report and exports are untouched.
    void noDictionaryIsSaid() {
        auto w = RunWindow(Samples());
        QVERIFY(w);
        // MeCab reads a ~/.mecabrc before $MECABRC: the home has none.
        const QByteArray old = qgetenv("MECABRC"), oldHome = qgetenv("HOME");
        qputenv("MECABRC", QFile::encodeName(dir_->filePath("none")));
        qputenv("HOME", QFile::encodeName(dir_->path()));
        w->Guard([&] { w->wordsPage->Count(); });
        QVERIFY(WaitForCount(w.get()));
        QProcess tally;
        tally.start(VELK_TALLY, QStringList{"--words", "--format", "json"} + Samples());
        QVERIFY(tally.waitForFinished(30000));
        if (old.isNull())
            qunsetenv("MECABRC");
        else
            qputenv("MECABRC", old);
        if (oldHome.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", oldHome);
        QCOMPARE(tally.exitCode(), 1);
        const QString said = w->wordsPage->statusLabel->text();
        QVERIFY(said.contains(QStringLiteral("mecab-ipadic-utf8")));
        QVERIFY(QString::fromUtf8(tally.readAllStandardError()).contains(said));
        QVERIFY(w->wordsPage->Words() == nullptr);
        QVERIFY(desktop_.Messages.empty());
        QVERIFY(w->LastResult() != nullptr);
        QCOMPARE(Saved(*w, 5, "plain.json"), Tally(QStringList{"--format", "json"} + Samples()));
    }
};

}  // namespace

QTEST_MAIN(WordsTabTest)
#include "window_words_test.moc"
