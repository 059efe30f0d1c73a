// The ことば tab: the word count of the last run, made only when asked for (its 集計 button),
// since the word pass is far slower than the tally and a plain 実行 must not wait for it.
//
// 集計 runs the word count over the last run's request (the same logs, period, quote test and
// art posts left out or not) as work on a thread of its own, with the run's progress bar and
// ｷｬﾝｾﾙ. What it shows is drawn from the word count's own chart data and result: the run's top
// words as bars, a chosen member's words, keywords with their score, expressions per 100 posts
// and art posts, and one word's uses per month, typed in the word box. The result is kept for
// the window's CSV, JSON and HTML saves, which then write what `velk-tally --words` writes.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "app/run_posts.h"
#include "engine/tally_result.h"
#include "exports/words_chart.h"
#include "words/words_result.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace app {

class TWorkRunner;

class TWordsPage : public QWidget {
    Q_OBJECT
public:
    // guard runs a handler and shows what it raises, as the window's error handler does.
    TWordsPage(TWorkRunner& runner, std::function<void(const std::function<void()>&)> guard,
               QWidget* parent = nullptr);
    ~TWordsPage() override;

    // A run's result and what was kept of its posts; excludeArt: the run left art posts out.
    void SetRun(const engine::TTallyResult* result, std::shared_ptr<const TRunPosts> posts,
                bool excludeArt);
    // No run (one started, or cancelled).
    void Clear();
    // 集計: the word count of the run, on a thread of its own; its end is heard later.
    void Count();
    // The word count once made (null before 集計, and after a cancel or a failure).
    const words::TWordsResult* Words() const { return words_.get(); }
    // The member shown (its place in the report), or -1.
    void ShowMember(int member);
    // One word's uses per month; an empty word: the top words again.
    void ShowWord(const QString& word);
    std::vector<QWidget*> Stops() const;

    QPushButton* countButton = nullptr;  // 集計
    QLabel* statusLabel = nullptr;       // what the count found, or why there is none
    QComboBox* memberBox = nullptr;
    QLineEdit* wordEdit = nullptr;
    QChartView* view = nullptr;
    QTextBrowser* memberText = nullptr;

signals:
    // A word count has ended: done, failed or cancelled.
    void CountFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCountEnded();
    void DrawTop();
    void ShowNothing(const QString& why);
    void SetChart(QChart* chart);

    TWorkRunner& runner_;
    std::function<void(const std::function<void()>&)> guard_;
    const engine::TTallyResult* result_ = nullptr;
    std::shared_ptr<const TRunPosts> posts_;
    bool excludeArt_ = false;
    std::unique_ptr<words::TWordsResult> words_;
    // What the charts drawn refer to: they live as long as the chart shown.
    exports::TWordBars bars_;
    exports::TWordMonths months_;
    bool topShown_ = false;  // the top words' bars are the chart shown
    struct TFound;
    std::shared_ptr<TFound> found_;
};

}  // namespace app
