// The 発言 tab: a member's page and posts reached from the report and the charts, the post
// reader (quoted lines, matches, a cut line, Up and Down, Ctrl+C), sorting by every column, a
// changed or vanished log, the saves (velk-posts' bytes), and the search on the worker thread.
// The search functions run under Xvfb (window_posts_xvfb.sh), the rest offscreen.
#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QToolTip>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/chart_panel.h"
#include "app/main_window.h"
#include "app/post_table_model.h"
#include "app/posts_page.h"
#include "app/result_view.h"
#include "app/run_posts.h"
#include "app/tally_job.h"
#include "bench/log_generator.h"
#include "engine/post_reader.h"
#include "engine/report.h"
#include "engine/texts.h"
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
QString U(const std::string& cp932) {
    return QString::fromStdString(sjis::Cp932ToUtf8(cp932));
}

bool WaitForRun(app::MainWindow* w) {
    if (!w->Running()) return true;
    QSignalSpy ended(w, &app::MainWindow::RunFinished);
    return ended.wait(60000);
}

// Waits for the tab's listing (or sort, or save) to end.
bool WaitForListing(app::MainWindow* w) {
    if (!w->Running()) return true;
    QSignalSpy ended(w->postsPage, &app::TPostsPage::ListingEnded);
    return ended.wait(60000);
}

// A small log of our own: quoted lines, a room line inside a post, a deleted post, and a post
// in room 2; posts 1, 2 and 5 by ひばり.
QByteArray SmallLog() {
    return Sjis(
        "00001/00009 MRB20001  ひばり           春の会\r\n"
        "( 1)   98/04/01 09:15  （3行）\r\n"
        "本文の一行目\r\n"
        "> 引用された行\r\n"
        "オフ会の話\r\n"
        "00002/00009 MRB20001  ひばり           Re:春の会\r\n"
        "- 雑談 MES(12): ひろば 98/10/01 -\r\n"
        "( 1)   98/04/02 10:00  （1行）\r\n"
        "オフ会に行きます\r\n"
        "00003/00009 KTA01234  かもめ           別の話\r\n"
        "( 2)   98/04/03 11:00  （2行）\r\n"
        "> 引用\r\n"
        "かもめの本文\r\n"
        "00004/00009 ********                   消された\r\n"
        "( 1)   98/04/04 12:00  （1行）\r\n"
        "消えた\r\n"
        "00005/00009 MRB20001  ひばり           五月の会\r\n"
        "( 2)   98/05/01 12:00  （1行）\r\n"
        "オフ会の写真\r\n");
}

// The window's quote test, which holds the thread that asks it once it has been asked pauseAt
// times, until released: a search held while its first hits are in.
struct TPause {
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> pauseAt{INT64_MAX};
    std::atomic<bool> released{false};
};

class TPausingMatcher : public engine::TQuoteMatcher {
public:
    TPausingMatcher(TPause& pause, std::unique_ptr<engine::TQuoteMatcher> inner)
        : pause_(pause), inner_(std::move(inner)) {}
    int32_t Match(std::string_view line) const override {
        // The window's thread asks it too (a row's characters, the reader): never held there.
        if (QThread::currentThread() == qApp->thread()) return inner_->Match(line);
        if (++pause_.calls >= pause_.pauseAt)
            while (!pause_.released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return inner_->Match(line);
    }

private:
    TPause& pause_;
    std::unique_ptr<engine::TQuoteMatcher> inner_;
};

class PostsTabTest : public QObject {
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
        w->show();
        return w;
    }

    // A window that has run logs.
    std::unique_ptr<app::MainWindow> RunWindow(const QStringList& logs) {
        auto w = NewWindow();
        QList<QByteArray> paths;
        for (const QString& log : logs) paths << QFile::encodeName(log);
        w->OnPathsGiven(paths);
        w->OnRunClicked();
        if (!WaitForRun(w.get()) || w->LastResult() == nullptr) return nullptr;
        return w;
    }

    // The member's index in the report.
    static int MemberOf(const app::MainWindow& w, const char* id) {
        const auto& members = w.LastResult()->Members;
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i].ID == id) return static_cast<int>(i);
        return -1;
    }

    // The shown post's lines as the reader shows them.
    static QStringList ReaderLines(const app::MainWindow& w) {
        return w.postsPage->reader->toPlainText().split(QLatin1Char('\n'));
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
    }

    // The tab stands third; before a run it lists nothing and says how to begin.
    void tabBeforeARun() {
        auto w = NewWindow();
        QCOMPARE(w->lowerTabs->count(), 4);
        QCOMPARE(w->lowerTabs->tabText(2), QStringLiteral("発言"));
        QVERIFY(!w->postsPage->searchButton->isEnabled());
        w->lowerTabs->setCurrentWidget(w->postsPage);
        w->OnSaveClicked();  // nothing to save: no dialog
        QVERIFY(desktop_.Dialogs.empty());
        const QStringList headers = [&] {
            QStringList out;
            for (int c = 0; c < app::TPostTableModel::kColumns; ++c)
                out << w->postsPage->table->model()->headerData(c, Qt::Horizontal).toString();
            return out;
        }();
        QCOMPARE(headers, (QStringList{"番号", "会議室", "日時", "ID", "ハンドル", "題名", "文字数",
                                       "引用文字数", "ログ"}));
    }

    // A member's row of the report opens the member's page: the figures of the run, as many
    // rows as the report's posts, whose characters add up to the report's; the rooms and days
    // from the rows; the first post shown, quoted lines set apart; Up and Down; Ctrl+C.
    void memberPageFromTheReport() {
        const QString log = dir_->filePath("small.log");
        WriteAll(log, SmallLog());
        auto w = RunWindow({log});
        QVERIFY(w);
        const int member = MemberOf(*w, "MRB20001");
        QVERIFY(member >= 0);
        // A double click on the member's row of the report (four heading lines before the
        // members) opens its page, unless the report is being edited.
        QTextCursor cursor(w->resultView->document()->findBlockByNumber(4 + member));
        const QPoint row = w->resultView->cursorRect(cursor).center();
        w->resultView->ToggleReadOnly();
        QTest::mouseDClick(w->resultView->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->resultView));
        w->resultView->ToggleReadOnly();
        QTest::mouseDClick(w->resultView->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->postsPage));
        QVERIFY(WaitForListing(w.get()));
        QCOMPARE(w->postsPage->Query().MemberID, std::string("MRB20001"));
        // Enter on it does the same.
        w->lowerTabs->setCurrentWidget(w->resultView);
        w->resultView->setTextCursor(cursor);
        w->resultView->setFocus();
        QTest::keyClick(w->resultView, Qt::Key_Return);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->postsPage));
        QVERIFY(WaitForListing(w.get()));
        app::TPostsPage* page = w->postsPage;
        QVERIFY(page->memberPanel->isVisible());
        QCOMPARE(page->memberBox->currentText(), QStringLiteral("MRB20001 ひばり"));
        const engine::RankRecord& r = w->LastResult()->Members[static_cast<size_t>(member)];
        QCOMPARE(page->Model().rowCount(), static_cast<int>(r.Posts));
        int64_t own = 0, quoted = 0;
        for (const app::TPostRow& row : page->Model().Rows()) {
            own += row.OwnChars;
            quoted += row.QuotedChars;
        }
        QCOMPARE(own + quoted, r.TotalChars);
        QCOMPARE(quoted, r.QuotedChars);
        QVERIFY(page->figuresLabel->text().contains(QStringLiteral("発言 3")));
        QVERIFY(page->figuresLabel->text().contains(QStringLiteral("発言した日 3 日")));
        // The quote ratio as the report prints it, its % once.
        const QString ratio =
            QString::fromStdString(engine::QuoteRatioText(r.QuotedChars, r.TotalChars)).trimmed();
        QVERIFY(ratio.endsWith(QLatin1Char('%')));
        QVERIFY(page->figuresLabel->text().contains(QLatin1Char('(') + ratio + QLatin1Char(')')));
        QCOMPARE(page->roomsLabel->text(), QStringLiteral("会議室: 1 (2), 2 (1)"));
        QVERIFY(page->threadsLabel->text().contains(QStringLiteral("返信 1")));
        QCOMPARE(page->monthBars->Counts(), (std::vector<int64_t>{2, 1}));

        // The first post, shown as stored; its quoted line in the quoted colour.
        QCOMPARE(page->table->currentIndex().row(), 0);
        QCOMPARE(ReaderLines(*w), (QStringList{"00001/00009 MRB20001  ひばり           春の会",
                                               "( 1)   98/04/01 09:15  （3行）", "本文の一行目",
                                               "> 引用された行", "オフ会の話"}));
        const QTextDocument* doc = page->reader->document();
        const auto colour = [doc](int block) {
            const QTextBlock b = doc->findBlockByNumber(block);
            return b.begin().fragment().charFormat().foreground().color();
        };
        QVERIFY(colour(3) != colour(2));
        QCOMPARE(colour(2), colour(4));
        // Down: the next post, its room line kept among its lines; Up back.
        page->table->setFocus();
        QTest::keyClick(page->table, Qt::Key_Down);
        QCOMPARE(ReaderLines(*w).value(1), QStringLiteral("- 雑談 MES(12): ひろば 98/10/01 -"));
        QTest::keyClick(page->table, Qt::Key_Up);
        QCOMPARE(ReaderLines(*w).value(2), QStringLiteral("本文の一行目"));
        // Ctrl+C in the table copies the whole post.
        QApplication::clipboard()->clear();
        QTest::keyClick(page->table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), ReaderLines(*w).join('\n') + '\n');
        Shot(*w, "posts-member");
    }

    // The member box finds a member by part of the ID or the handle, as offered while typed
    // and as searched when typed without choosing; none or several are said, nothing listed.
    void memberFoundByTypedIdOrHandle() {
        const QString log = dir_->filePath("small.log");
        WriteAll(log, SmallLog());
        auto w = RunWindow({log});
        QVERIFY(w);
        app::TPostsPage* page = w->postsPage;
        w->lowerTabs->setCurrentWidget(page);
        QCompleter* completer = page->memberBox->completer();
        struct Case {
            const char* typed;
            const char* member;  // the ID listed, or null: said, nothing listed
        };
        const Case cases[] = {
            {"かもめ", "KTA01234"}, {"mrb2", "MRB20001"}, {"KTA01234 かもめ", "KTA01234"},
            {"ひばり", "MRB20001"}, {"0", nullptr},       {"つばめ", nullptr},
        };
        for (const Case& c : cases) {
            const QString typed = QString::fromUtf8(c.typed);
            completer->setCompletionPrefix(typed);
            QCOMPARE(completer->completionCount() == 1, c.member != nullptr);
            if (c.member) QVERIFY(completer->currentCompletion().startsWith(c.member));
            page->patternEdit->clear();
            page->memberBox->setEditText(typed);
            const size_t said = desktop_.Messages.size();
            page->Search();
            if (!c.member) {
                QVERIFY(!w->Running());
                QCOMPARE(desktop_.Messages.size(), said + 1);
                QVERIFY(desktop_.Messages.back().first.contains(typed));
                continue;
            }
            QVERIFY(WaitForListing(w.get()));
            QCOMPARE(page->Query().MemberID, std::string(c.member));
            QVERIFY(page->memberBox->currentText().startsWith(c.member));
            QCOMPARE(page->Model().rowCount(),
                     static_cast<int>(w->LastResult()->Members[MemberOf(*w, c.member)].Posts));
        }
        // Emptied, or back at (全員): every post.
        for (const QString& typed : {QString(), QStringLiteral("(全員)")}) {
            page->memberBox->setEditText(typed);
            page->Search();
            QVERIFY(WaitForListing(w.get()));
            QVERIFY(!page->Query().Member);
            QCOMPARE(page->Model().rowCount(), static_cast<int>(w->LastResult()->Totals.Posts));
        }
    }

    // The members chart's bar and the activity chart's period open the tab too; a period's
    // rows are that period's posts, as many as the chart counts.
    void chartsLeadToPosts() {
        const QString log = dir_->filePath("small.log");
        WriteAll(log, SmallLog());
        auto w = RunWindow({log});
        QVERIFY(w);
        app::TChartPanel* panel = w->chartPanel;
        w->lowerTabs->setCurrentWidget(panel);
        panel->chooser->setCurrentIndex(static_cast<int>(app::TChartKind::Members));
        QTest::qWait(20);
        QChart* chart = panel->view->chart();
        // The second member's bar (rows count up from the axis) and its name left of it.
        const QRectF plot = chart->plotArea();
        const int n = static_cast<int>(panel->Data().Members.Names.size());
        QCOMPARE(n, 2);
        const double rowHeight = plot.height() / n;
        const QPointF bar(plot.left() + 3, plot.top() + rowHeight * 1.5);
        const QPoint atBar = panel->view->mapFromScene(chart->mapToScene(bar));
        const QPoint atName = panel->view->mapFromScene(
            chart->mapToScene(QPointF(plot.left() - 20, plot.top() + rowHeight * 0.5)));
        QCOMPARE(panel->MemberAt(atBar), 1);
        QCOMPARE(panel->MemberAt(atName), 0);
        QTest::mouseDClick(panel->view->viewport(), Qt::LeftButton, {}, atBar);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->postsPage));
        QVERIFY(WaitForListing(w.get()));
        QCOMPARE(w->postsPage->Query().MemberID, w->LastResult()->Members[1].ID);

        // From the keyboard: nothing chosen until an arrow; Down stops at the last member; Up
        // comes back; Enter opens the chosen one.
        w->lowerTabs->setCurrentWidget(panel);
        QTest::qWait(20);
        panel->view->setFocus();
        QCOMPARE(panel->Current(), -1);
        QTest::keyClick(panel->view, Qt::Key_Return);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(panel));
        for (const auto& [key, want] : std::vector<std::pair<Qt::Key, int>>{{Qt::Key_Down, 0},
                                                                            {Qt::Key_Down, 1},
                                                                            {Qt::Key_Down, 1},
                                                                            {Qt::Key_Up, 0},
                                                                            {Qt::Key_End, 1}}) {
            QTest::keyClick(panel->view, key);
            QCOMPARE(panel->Current(), want);
        }
        QTest::keyClick(panel->view, Qt::Key_Return);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->postsPage));
        QVERIFY(WaitForListing(w.get()));
        QCOMPARE(w->postsPage->Query().MemberID, w->LastResult()->Members[1].ID);

        w->lowerTabs->setCurrentWidget(panel);
        panel->chooser->setCurrentIndex(static_cast<int>(app::TChartKind::Activity));
        QTest::qWait(20);
        QCOMPARE(panel->Current(), -1);  // a chart drawn afresh chooses nothing
        const exports::TActivityChart& activity = panel->Data().Activity;
        // Days: the chart's first period is 1998-04-01, with one post.
        QCOMPARE(QString::fromStdString(activity.Periods[0]), QStringLiteral("1998-04-01"));
        chart = panel->view->chart();
        const QRectF area = chart->plotArea();
        const double step = area.width() / static_cast<double>(activity.Periods.size());
        const QPoint first = panel->view->mapFromScene(
            chart->mapToScene(QPointF(area.left() + step / 2, area.bottom() - 2)));
        QCOMPARE(panel->PeriodAt(first), 0);
        QTest::mouseDClick(panel->view->viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->postsPage));
        QVERIFY(WaitForListing(w.get()));
        QCOMPARE(w->postsPage->Model().rowCount(), static_cast<int>(activity.TotalPosts[0]));
        QVERIFY(w->postsPage->countLabel->text().startsWith(QStringLiteral("1998-04-01: 1 件")));
        // The first period from the keyboard opens the same posts.
        w->lowerTabs->setCurrentWidget(panel);
        QTest::qWait(20);
        panel->view->setFocus();
        QTest::keyClick(panel->view, Qt::Key_Right);
        QCOMPARE(panel->Current(), 0);
        QTest::keyClick(panel->view, Qt::Key_Enter);
        QCOMPARE(w->lowerTabs->currentWidget(), static_cast<QWidget*>(w->postsPage));
        QVERIFY(WaitForListing(w.get()));
        QCOMPARE(w->postsPage->Model().rowCount(), static_cast<int>(activity.TotalPosts[0]));
        // Every period of the log, its rows those the chart counts.
        for (size_t p = 0; p < activity.Periods.size(); ++p) {
            w->OpenPeriodPosts(static_cast<int>(p));
            QVERIFY(WaitForListing(w.get()));
            QCOMPARE(w->postsPage->Model().rowCount(), static_cast<int>(activity.TotalPosts[p]));
        }
    }

    // Every column sorts, both ways; the handle and the title after reading them back.
    void sortsByEveryColumn() {
        const QString log = dir_->filePath("small.log");
        WriteAll(log, SmallLog());
        auto w = RunWindow({log, QStringLiteral(VELK_SAMPLES "/cafe_1998-04.log")});
        QVERIFY(w);
        app::TPostsPage* page = w->postsPage;
        w->lowerTabs->setCurrentWidget(page);
        page->Search();  // no member, no pattern: every post of the run
        QVERIFY(WaitForListing(w.get()));
        const int rows = page->Model().rowCount();
        QCOMPARE(rows, static_cast<int>(w->LastResult()->Totals.Posts));
        QAbstractItemModel* model = page->table->model();
        for (int column = 0; column < app::TPostTableModel::kColumns; ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                page->table->sortByColumn(column, order);
                QVERIFY(WaitForListing(w.get()));
                for (int row = 1; row < rows; ++row) {
                    const QVariant a = model->data(model->index(row - 1, column));
                    const QVariant b = model->data(model->index(row, column));
                    // Texts compare as the log's bytes; numbers as numbers.
                    const bool inOrder =
                        a.typeId() == QMetaType::Int
                            ? (order == Qt::AscendingOrder ? a.toInt() <= b.toInt()
                                                           : a.toInt() >= b.toInt())
                            : (order == Qt::AscendingOrder
                                   ? sjis::Utf8ToCp932(a.toString().toStdString()) <=
                                         sjis::Utf8ToCp932(b.toString().toStdString())
                                   : sjis::Utf8ToCp932(a.toString().toStdString()) >=
                                         sjis::Utf8ToCp932(b.toString().toStdString()));
                    if (!inOrder) qWarning() << column << order << row << a << b;
                    QVERIFY(inOrder);
                }
            }
        }
        // The shown post follows its row.
        page->table->selectRow(2);
        const std::optional<uint32_t> shown = page->ShownPost();
        page->table->sortByColumn(app::TPostTableModel::kChars, Qt::AscendingOrder);
        QCOMPARE(page->Model().Row(page->table->currentIndex().row()).Post, *shown);
    }

    // A log changed or gone since the run: said, with the offer to run again, and never the
    // text of another post.
    void changedAndVanishedLogsAreSaid() {
        const QString log = dir_->filePath("small.log");
        WriteAll(log, SmallLog());
        auto w = RunWindow({log});
        QVERIFY(w);
        w->OpenMemberPosts(MemberOf(*w, "MRB20001"));
        QVERIFY(WaitForListing(w.get()));
        app::TPostsPage* page = w->postsPage;
        QVERIFY(page->ShownPost());
        // Shrunk: the next post is not shown; the question names the log.
        QByteArray shorter = SmallLog();
        shorter.chop(30);
        WriteAll(log, shorter);
        desktop_.Answers = {false};
        page->table->selectRow(1);
        QVERIFY(!page->ShownPost());
        QCOMPARE(desktop_.Questions.size(), 1);
        QCOMPARE(desktop_.Questions.last(),
                 QStringLiteral("ﾌｧｲﾙ %1 は読み込んだ後に変更されています\nもう一度集計しますか?")
                     .arg(log));
        QCOMPARE(page->reader->toPlainText(),
                 QStringLiteral("ﾌｧｲﾙ %1 は読み込んだ後に変更されています").arg(log));
        // A listing is not made from a changed log either; Yes runs again.
        desktop_.Answers = {true};
        page->patternEdit->setText(QStringLiteral("オフ会"));
        QSignalSpy ranAgain(w.get(), &app::MainWindow::RunFinished);
        page->Search();
        QCOMPARE(desktop_.Questions.size(), 2);
        QVERIFY(ranAgain.wait(60000));
        QVERIFY(w->LastPosts() != nullptr);
        // Gone: the reader says it cannot open the log.
        w->OpenMemberPosts(MemberOf(*w, "MRB20001"));
        QVERIFY(WaitForListing(w.get()));
        QVERIFY(QFile::remove(log));
        desktop_.Answers = {false};
        page->table->selectRow(1);
        QVERIFY(!page->ShownPost());
        QCOMPARE(page->reader->toPlainText(), QStringLiteral("ﾌｧｲﾙ %1 は開けません").arg(log));
    }

    // A line longer than the reader keeps shows cut, with the mark; a log kept in UTF-8 shows
    // the same text as its Shift-JIS original.
    // Handles, titles and file names are written by others and may look like markup: every
    // place that shows them shows them as written. A tooltip or a chart would otherwise draw
    // "<b>" bold, drop "<C", and read <img src=...> as a file to load (/dev/zero: for ever).
    void markupInLogTextShownAsWritten() {
        const QString log = dir_->filePath(QStringLiteral("<b>x&amp;.log"));
        WriteAll(log,
                 Sjis("00001/00002 MRB20001  <b>鷹</b>        <h1>大</h1> & <img src=\"no\">\r\n"
                      "( 1)   98/04/01 09:15  （1行）\r\n"
                      "本文\r\n"
                      "00002/00002 KTA01234  A&B<C            題名\r\n"
                      "( 1)   98/04/01 10:00  （1行）\r\n"
                      "本文\r\n"));
        auto w = RunWindow({log});
        QVERIFY(w);
        // What a tooltip shows of a text (rich text when it looks like markup), and what a
        // chart shows of a name (always rich text).
        const auto tipShows = [](const QString& tip) {
            QTextDocument doc;
            if (Qt::mightBeRichText(tip))
                doc.setHtml(tip);
            else
                doc.setPlainText(tip);
            return doc.toPlainText();
        };
        const auto chartShows = [](const QString& label) {
            QTextDocument doc;
            doc.setHtml(label);
            return doc.toPlainText();
        };
        QCOMPARE(tipShows(w->logList->item(0)->toolTip()).section(QLatin1Char('\n'), 0, 0), log);
        QCOMPARE(w->readingNoteLabel->textFormat(), Qt::PlainText);

        app::TChartPanel* panel = w->chartPanel;
        w->lowerTabs->setCurrentWidget(panel);
        using app::TChartKind;
        const auto shownNames = [&](TChartKind kind) {
            panel->chooser->setCurrentIndex(static_cast<int>(kind));
            QStringList shown;
            for (QAbstractAxis* axis : panel->view->chart()->axes(Qt::Vertical))
                if (auto* names = qobject_cast<QBarCategoryAxis*>(axis))
                    for (const QString& name : names->categories()) shown << chartShows(name);
            return shown;
        };
        QCOMPARE(shownNames(TChartKind::Members), (QStringList{"A&B<C", "<b>鷹</b>"}));
        QCOMPARE(shownNames(TChartKind::Files), (QStringList{QStringLiteral("<b>x&amp;.log")}));
        auto* files = qobject_cast<QAbstractBarSeries*>(panel->view->chart()->series().value(0));
        QVERIFY(files != nullptr);
        emit files->barSets()[0]->hovered(true, 0);
        QVERIFY(panel->LastTip().startsWith(log));
        QCOMPARE(tipShows(QToolTip::text()), panel->LastTip());
        // The activity chart's legend names its members.
        panel->chooser->setCurrentIndex(static_cast<int>(TChartKind::Activity));
        auto* activity = qobject_cast<QAbstractBarSeries*>(panel->view->chart()->series().value(0));
        QVERIFY(activity != nullptr);
        QStringList legend;
        for (QBarSet* set : activity->barSets()) legend << chartShows(set->label());
        QStringList names;
        for (const exports::TSeries& series : panel->Data().Activity.Posts)
            names << QString::fromStdString(series.Name);
        QCOMPARE(legend, names);
        QVERIFY(names.join(QLatin1Char(' ')).contains(QStringLiteral("<b>鷹</b>")));

        // The posts' titles and handles in the table's tooltips.
        w->OpenPeriodPosts(0);
        QVERIFY(WaitForListing(w.get()));
        const app::TPostTableModel& model = w->postsPage->Model();
        QCOMPARE(model.rowCount(), 2);
        QStringList titles;
        for (int row = 0; row < 2; ++row) {
            for (const int column : {app::TPostTableModel::kHandle, app::TPostTableModel::kTitle}) {
                const QModelIndex cell = model.index(row, column);
                QCOMPARE(tipShows(cell.data(Qt::ToolTipRole).toString()), cell.data().toString());
            }
            titles << model.index(row, app::TPostTableModel::kTitle).data().toString();
        }
        QVERIFY(titles.contains(QStringLiteral("<h1>大</h1> & <img src=\"no\">")));
    }

    void cutLinesAndConvertedLogs() {
        QByteArray bytes = SmallLog();
        bytes += Sjis(
            "00006/00009 KTA01234  かもめ           長い行\r\n( 1)   98/05/02 12:00  （1行）\r\n");
        bytes += QByteArray(static_cast<qsizetype>(engine::kLineKeep) + 10, 'x') + "\r\n";
        const QString log = dir_->filePath("long.log");
        WriteAll(log, bytes);
        const QString utf8 = dir_->filePath("utf8.log");
        WriteAll(utf8, QByteArray::fromStdString(sjis::Cp932ToUtf8(SmallLog().toStdString())));
        auto w = RunWindow({log, utf8});
        QVERIFY(w);
        app::TPostsPage* page = w->postsPage;
        w->OpenMemberPosts(MemberOf(*w, "KTA01234"));
        QVERIFY(WaitForListing(w.get()));
        QCOMPARE(page->Model().rowCount(), 3);
        page->table->selectRow(1);
        const QStringList lines = ReaderLines(*w);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[2], QString(static_cast<qsizetype>(engine::kLineKeep), QLatin1Char('x')) +
                               U(engine::text::LineCutMark()));
        // The converted log's post reads as the original's.
        page->table->selectRow(0);
        const QStringList original = ReaderLines(*w);
        page->table->selectRow(2);
        QCOMPARE(ReaderLines(*w), original);
        QVERIFY(page->Model()
                    .data(page->Model().index(2, app::TPostTableModel::kLog))
                    .toString()
                    .contains(QStringLiteral("utf8.log")));
    }

    // 保存 on the tab: the listing as velk-posts writes it for the same filters, or the shown
    // post's text as the log has it.
    void savesAreVelkPostsBytes() {
        const QString log = dir_->filePath("small.log");
        WriteAll(log, SmallLog());
        auto w = RunWindow({log});
        QVERIFY(w);
        app::TPostsPage* page = w->postsPage;
        w->lowerTabs->setCurrentWidget(page);
        // A member chosen with a pattern in the box narrows the search.
        page->patternEdit->setText(QStringLiteral("オフ会"));
        const int chosen = MemberOf(*w, "MRB20001") + 1;
        page->memberBox->setCurrentIndex(chosen);
        emit page->memberBox->activated(chosen);
        QVERIFY(WaitForListing(w.get()));
        QCOMPARE(page->Query().MemberID, std::string("MRB20001"));
        QCOMPARE(page->Query().Pattern, sjis::Cp932("オフ会"));
        QCOMPARE(page->Model().rowCount(), 3);
        const QString csv = dir_->filePath("out.csv"), json = dir_->filePath("out.json"),
                      txt = dir_->filePath("post.txt");
        for (const auto& [path, type, args] :
             {std::tuple{csv, 0, QStringList{"--format", "csv"}},
              std::tuple{json, 1, QStringList{"--format", "json"}}}) {
            desktop_.Choices = {{path, type}};
            w->OnSaveClicked();
            QVERIFY(WaitForListing(w.get()));
            QProcess cli;
            cli.start(
                QStringLiteral(VELK_POSTS),
                QStringList{"--member", "MRB20001", "--grep", "オフ会"} + args + QStringList{log});
            QVERIFY(cli.waitForFinished(30000));
            QCOMPARE(cli.exitCode(), 0);
            QCOMPARE(ReadAll(path), cli.readAllStandardOutput());
        }
        page->table->selectRow(0);
        desktop_.Choices = {{txt, 2}};
        w->OnSaveClicked();
        QCOMPARE(ReadAll(txt), SmallLog().left(SmallLog().indexOf("00002/")));
    }

    // Under a real display: the search goes on the worker thread with the run's progress and
    // ｷｬﾝｾﾙ, its hits appear while it goes on, and it counts the hits and the posts searched;
    // matches are highlighted in the reader.
    void searchOnTheWorkerThread() {
        const QString big = dir_->filePath("big.log");
        {
            QFile out(big);
            QVERIFY(out.open(QIODevice::WriteOnly));
            bench::TLogShape shape;
            shape.Bytes = 8'000'000;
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
        QVERIFY(w->LastPosts() != nullptr);
        // What the window keeps of the run's posts: 24 bytes a counted post, no more.
        QCOMPARE(w->LastPosts()->Bytes(), 24 * static_cast<size_t>(w->LastResult()->Totals.Posts));
        w->SetGreyAfter(std::chrono::milliseconds(0));
        app::TPostsPage* page = w->postsPage;
        w->lowerTabs->setCurrentWidget(page);
        page->patternEdit->setText(QStringLiteral("会議"));
        // The search is held a few thousand quote tests in: its first hits are in the table, over
        // the progress panel, while it goes on.
        pause.pauseAt = pause.calls + 5000;
        QTest::mouseClick(page->searchButton, Qt::LeftButton);
        QVERIFY(w->Running());
        QTRY_VERIFY_WITH_TIMEOUT(page->Model().rowCount() > 0, 20000);
        QVERIFY(w->Running());
        QVERIFY(w->progressPanel->isVisible());
        QVERIFY(page->countLabel->text().contains(QStringLiteral("発言中")));
        pause.released = true;
        QVERIFY(WaitForListing(w.get()));
        QVERIFY(page->ListingDone());
        const int hits = page->Model().rowCount();
        QVERIFY(hits > 0);
        QCOMPARE(page->countLabel->text(),
                 QStringLiteral("%1 件 / %2 発言中")
                     .arg(U(engine::FormatComma(hits)))
                     .arg(U(engine::FormatComma(w->LastResult()->Totals.Posts))));
        // The shown post has its matches highlighted.
        QVERIFY(page->ShownPost());
        bool highlighted = false;
        for (QTextBlock b = page->reader->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().background().style() != Qt::NoBrush &&
                    it.fragment().text() == QStringLiteral("会議"))
                    highlighted = true;
        QVERIFY(highlighted);
        Shot(*w, "posts-search");
        // A member opened from the report lists all the member's posts: the pattern goes.
        w->OpenMemberPosts(3);
        QVERIFY(WaitForListing(w.get()));
        QVERIFY(page->patternEdit->text().isEmpty());
        QCOMPARE(page->Model().rowCount(), static_cast<int>(w->LastResult()->Members[3].Posts));
        page->table->selectRow(1);
        Shot(*w, "posts-member-big");
        if (!qgetenv("VELK_SCREENSHOTS").isEmpty()) {
            // As a user would look at it: the window larger than its least size.
            w->resize(900, 640);
            w->OpenMemberPosts(3);
            QVERIFY(WaitForListing(w.get()));
            page->table->selectRow(1);
            Shot(*w, "posts-member-large");
            w->resize(632, 400);
        }

        // ｷｬﾝｾﾙ stops it: what was found stays, and it says so.
        page->patternEdit->setText(QStringLiteral("[あ-ん]"));
        pause.released = false;
        pause.pauseAt = pause.calls + 5000;
        QTest::mouseClick(page->searchButton, Qt::LeftButton);
        QVERIFY(w->Running());
        QTRY_VERIFY(w->progressPanel->isVisible());
        QTest::mouseClick(w->cancelButton, Qt::LeftButton);
        pause.released = true;
        QVERIFY(WaitForListing(w.get()));
        QVERIFY(!page->ListingDone());
        QVERIFY(page->countLabel->text().endsWith(QStringLiteral("(ｷｬﾝｾﾙしました)")));
        // A pattern the engine refuses: said, nothing listed.
        const size_t said = desktop_.Messages.size();
        page->patternEdit->setText(QStringLiteral("[あ"));
        QTest::mouseClick(page->searchButton, Qt::LeftButton);
        QVERIFY(!w->Running());
        QCOMPARE(desktop_.Messages.size(), said + 1);
        QCOMPARE(desktop_.Messages.back().second, app::TDesktop::Icon::Error);
    }
};

}  // namespace

QTEST_MAIN(PostsTabTest)
#include "window_posts_test.moc"
