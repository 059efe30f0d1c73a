// The window's run against velk-tally on the same log, and the log list's updates against its
// length. Runs offscreen (QT_QPA_PLATFORM=offscreen); bench_window.sh builds and generates.
//
// usage: velk-bench-window VELK_TALLY LOG [ROUNDS]
//
// Run: in turn, ROUNDS times, velk-tally LOG > /dev/null and the window's 実行 on LOG, timed from
// the click to the report painted in the view (the run goes on its own thread meanwhile). Prints
// the medians and their ratio, against the goal of at most 1.2 x velk-tally.
//
// Posts: after the last run, what the window keeps of its posts (bytes a counted post, against
// the goal of at most 24), the time to open the page of the member with the most posts (from the
// call to its rows listed, the first post shown and painted; goal at most 0.3 s) and to show a
// post of that page (a row selected, its text read back from the log and painted; goal at most
// 20 ms), over posts from the whole length of the log.
//
// List: the time of one click of 取消 (one row), 全選択 (every row) and one dropped file, with
// 2,000 and 20,000 entries listed, and the ratio of the two: a change of one row costs the same
// whatever the length, a change of every row grows with it.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/desktop.h"
#include "app/main_window.h"
#include "app/post_table_model.h"
#include "app/posts_page.h"
#include "app/result_view.h"
#include "app/run_posts.h"

namespace {

// Answers nothing: no dialog is shown during the benchmark.
class TQuietDesktop : public app::TDesktop {
public:
    bool ChooseFile(QWidget*, const app::FileDialogRequest&, app::FileDialogState&) override {
        return false;
    }
    bool ChooseFolder(QWidget*, const QString&, QString&) override { return false; }
    void ShowMessage(QWidget*, const QString& text, Icon) override {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    }
    bool Ask(QWidget*, const QString&) override { return false; }
    void Beep() override {}
    void OpenWithViewer(QWidget*, const QString&, std::function<void(bool)> outcome) override {
        outcome(false);
    }
    bool HasReportFont() override { return true; }
    std::string Today() override { return "1999/03/31"; }
    QRect ScreenGeometry() override { return QRect(0, 0, 1024, 768); }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Seconds(const std::function<void()>& act) {
    QElapsedTimer clock;
    clock.start();
    act();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

std::unique_ptr<app::MainWindow> NewWindow(TQuietDesktop& desktop, const QString& ini) {
    app::SettingsEnvironment env = app::SystemEnvironment();
    // Plain comparison: the list model's own cost of adding is not what is measured here.
    env.SameFile = [](const std::string& a, const std::string& b) { return a == b; };
    aircraft::TLogFolderBrowser::Environment browser;
    browser.FindAirCraftFolder = [] { return std::string(); };
    auto w = std::make_unique<app::MainWindow>(desktop, QFile::encodeName(ini).toStdString(), env,
                                               browser);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// The 発言 tab after the run of w.
void Posts(app::MainWindow& w, int rounds) {
    const engine::TTallyResult* result = w.LastResult();
    const app::TRunPosts* posts = w.LastPosts();
    if (result == nullptr || posts == nullptr || result->Members.empty()) return;
    const double perPost = static_cast<double>(posts->Bytes()) /
                           static_cast<double>(std::max<int64_t>(1, result->Totals.Posts));
    std::printf("posts: %lld counted; kept %.1f bytes a post (goal at most 24)%s\n",
                static_cast<long long>(result->Totals.Posts), perPost,
                perPost <= 24 ? "" : "  NOT MET");
    size_t busiest = 0;
    for (size_t m = 0; m < result->Members.size(); ++m)
        if (result->Members[m].Posts > result->Members[busiest].Posts) busiest = m;
    app::TPostsPage* page = w.postsPage;
    std::vector<double> opens;
    for (int round = 0; round < rounds; ++round) {
        opens.push_back(Seconds([&] {
            QEventLoop wait;
            QObject::connect(page, &app::TPostsPage::ListingEnded, &wait, &QEventLoop::quit);
            w.OpenMemberPosts(static_cast<int>(busiest));
            if (w.Running()) wait.exec();
            page->table->viewport()->repaint();
            page->reader->viewport()->repaint();
        }));
    }
    const double open = Median(opens);
    std::printf("  member page (%lld posts), median of %d  %8.3f s (goal at most 0.3)%s\n",
                static_cast<long long>(result->Members[busiest].Posts), rounds, open,
                open <= 0.3 ? "" : "  NOT MET");
    // Rows spread over the page, so the posts stand all along the log; each shown once.
    const int rows = page->Model().rowCount();
    const int shown = std::min(rows, 50);
    std::vector<double> times;
    for (int i = 0; i < shown; ++i) {
        const int row = static_cast<int>(static_cast<int64_t>(i) * rows / shown);
        times.push_back(Seconds([&] {
            page->table->selectRow(row);
            page->table->viewport()->repaint();
            page->reader->viewport()->repaint();
        }));
    }
    if (times.empty()) return;
    const double median = Median(times);
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf("  a post shown, %d posts: median %.2f ms, slowest %.2f ms (goal at most 20)%s\n",
                shown, median * 1e3, worst * 1e3, worst <= 0.02 ? "" : "  NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: velk-bench-window VELK_TALLY LOG [ROUNDS]\n");
        return 2;
    }
    const QString tally = QString::fromLocal8Bit(argv[1]);
    const QByteArray log = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const QString ini = QStringLiteral("/dev/null");  // nothing stored, nothing kept
    TQuietDesktop desktop;

    auto w = NewWindow(desktop, ini);
    w->OnFilesDropped({log});
    w->logList->item(0)->setCheckState(Qt::Checked);
    std::vector<double> cli, window;
    for (int round = 0; round < rounds; ++round) {
        cli.push_back(Seconds([&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(tally, {QFile::decodeName(log)});
            p.waitForFinished(-1);
        }));
        window.push_back(Seconds([&] {
            // The run goes on a thread of its own; the window's loop turns until it ends.
            QEventLoop wait;
            QObject::connect(w.get(), &app::MainWindow::RunFinished, &wait, &QEventLoop::quit);
            w->runButton->click();
            if (w->Running()) wait.exec();
            w->resultView->viewport()->repaint();  // the report on the screen
        }));
    }
    const double c = Median(cli), v = Median(window);
    std::printf("run: %zu report lines; median of %d rounds\n", w->resultView->LineCount(), rounds);
    std::printf("  velk-tally  %8.3f s\n  window      %8.3f s\n", c, v);
    std::printf("  window / velk-tally = %.2f (goal at most 1.20)%s\n", v / c,
                v / c <= 1.2 ? "" : "  NOT MET");
    Posts(*w, rounds);
    w.reset();

    std::printf("list: one click, median of 9\n");
    std::printf("  %-12s %12s %12s %8s\n", "", "2,000", "20,000", "ratio");
    struct Op {
        const char* name;
        std::function<void(app::MainWindow&, int)> act;
    };
    const Op ops[] = {
        {"取消", [](app::MainWindow& m, int) { m.uncheckButton->click(); }},
        {"全選択", [](app::MainWindow& m, int) { m.checkAllButton->click(); }},
        {"drop",
         [](app::MainWindow& m, int i) {
             m.OnFilesDropped({QByteArray("/bench/new-") + QByteArray::number(i) + ".log"});
         }},
    };
    for (const Op& op : ops) {
        double perSize[2] = {0, 0};
        const int sizes[2] = {2000, 20000};
        for (int k = 0; k < 2; ++k) {
            auto m = NewWindow(desktop, ini);
            QList<QByteArray> paths;
            for (int i = 0; i < sizes[k]; ++i)
                paths << QByteArray("/bench/logs/MES_") + QByteArray::number(i) + ".LOG";
            m->OnFilesDropped(paths);
            const int middle = sizes[k] / 2;
            std::vector<double> times;
            for (int i = 0; i < 9; ++i) {
                // Not timed: each click starts from the middle row checked and selected.
                m->uncheckAllButton->click();
                m->logList->item(middle)->setCheckState(Qt::Checked);
                m->logList->setCurrentRow(middle);
                QCoreApplication::processEvents();
                times.push_back(Seconds([&] {
                    op.act(*m, i);
                    QCoreApplication::processEvents();
                }));
            }
            perSize[k] = Median(times);
        }
        std::printf("  %-12s %10.3f ms %10.3f ms %8.1f\n", op.name, perSize[0] * 1e3,
                    perSize[1] * 1e3, perSize[1] / perSize[0]);
    }
    return 0;
}
