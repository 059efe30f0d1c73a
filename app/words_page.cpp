/*
 * Counts words for the last tally run on a background job and shows the counts three ways: a bar
 * chart of the most used words, a line chart of one word by month, and an HTML table for the
 * member picked in the box. SetRun stores the run's result and kept posts and enables the count
 * button. Count hands words::MakeWordsRun, over the run's saved request and quote matcher, to the
 * shared TWorkRunner. OnCountEnded takes the finished job back, fills the member box and the word
 * completer, and draws. Count's click and a failure rethrown from the job both run inside guard_,
 * and every chart change goes through SetChart.
 */
#include "app/words_page.h"

#include <sys/stat.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "app/app_texts.h"
#include "app/fonts.h"
#include "app/posts_job.h"
#include "app/shown_text.h"
#include "app/work_runner.h"
#include "engine/report.h"
#include "exports/export_text.h"
#include "exports/texts.h"
#include "exports/words_export.h"
#include "words/analyser.h"
#include "words/words_run.h"

namespace app {

namespace {

// The bytes are taken as UTF-8 by their explicit length, so a string_view that is not
// null-terminated is read correctly.
QString U(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// U and then HTML-escaped, for any log text that is placed inside the member table's markup.
QString H(std::string_view utf8) {
    return U(utf8).toHtmlEscaped();
}

QFont ChartFont(int px) {
    QFont font = ProportionalFont();
    font.setPixelSize(px);
    return font;
}

// Every chart starts with no animation, no legend and square corners, and its title goes through
// ChartLabel; an empty title gives the blank chart that ShowNothing uses.
QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 6, 2));
    chart->setTitle(ChartLabel(title));
    chart->setTitleFont(ChartFont(13));
    chart->legend()->hide();
    return chart;
}

// A count axis from 0 in the HTML's steps.
QValueAxis* CountAxis(int64_t max) {
    // Qt counts both ends in tickCount, so Count + 1 marks give Count equal steps from 0 to Top.
    auto* axis = new QValueAxis;
    const exports::TAxisTicks ticks = exports::CountTicks(max, 4);
    axis->setRange(0, static_cast<double>(ticks.Top()));
    axis->setTickCount(static_cast<int>(ticks.Count) + 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLabelsFont(ChartFont(11));
    return axis;
}

}  // namespace

// What the word count's thread hands back.
struct TWordsPage::TFound {
    // Holds the words run itself; left empty when the dictionary could not be opened.
    words::TWordsRun Run;
    std::string NoDictionary;  // CP932: why no word was counted
};

// guard_ takes a callable and runs it; here it wraps the count button's click and the rethrow in
// OnCountEnded.
TWordsPage::TWordsPage(TWorkRunner& runner, std::function<void(const std::function<void()>&)> guard,
                       QWidget* parent)
    : QWidget(parent), runner_(runner), guard_(std::move(guard)) {
    countButton = new QPushButton(QStringLiteral("集計"), this);
    countButton->setToolTip(QStringLiteral("前回の実行と同じﾛｸﾞ・期間・引用行でことばを数える"));
    countButton->setAutoDefault(false);
    memberBox = new QComboBox(this);
    memberBox->setMinimumContentsLength(16);
    memberBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    memberBox->setToolTip(QStringLiteral("ことばを見る発言者"));
    wordEdit = new QLineEdit(this);
    wordEdit->setPlaceholderText(QStringLiteral("ことば"));
    wordEdit->setToolTip(
        QStringLiteral("月ごとの使用回数を見ることば (空にするとよく使われたことば)"));
    wordEdit->setClearButtonEnabled(true);
    statusLabel = new QLabel(this);
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLabel->setWordWrap(true);
    view = new QChartView(this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFocusPolicy(Qt::NoFocus);
    memberText = new QTextBrowser(this);
    memberText->setOpenLinks(false);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(countButton);
    top->addWidget(new QLabel(QStringLiteral("発言者"), this));
    top->addWidget(memberBox);
    top->addWidget(wordEdit);
    top->addWidget(statusLabel, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(view);
    split->addWidget(memberText);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(top);
    column->addWidget(split, 1);

    // The click goes through guard_, so whatever Count raises reaches the guard and not Qt's event
    // loop.
    connect(countButton, &QPushButton::clicked, this, [this] { guard_([this] { Count(); }); });
    connect(memberBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { ShowMember(index); });
    connect(wordEdit, &QLineEdit::returnPressed, this, [this] { ShowWord(wordEdit->text()); });
    // Emptying the field brings the top words back at once; other text is only looked up on
    // Return.
    connect(wordEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) ShowWord(text);
    });
    // Every widget is set to its empty, disabled state before the page is first shown.
    Clear();
}

TWordsPage::~TWordsPage() = default;

std::vector<QWidget*> TWordsPage::Stops() const {
    return {countButton, memberBox, wordEdit, memberText};
}

// result is kept by pointer and posts by shared ownership; the caller must keep result valid for
// as long as the page shows it.
void TWordsPage::SetRun(const engine::TTallyResult* result, std::shared_ptr<const TRunPosts> posts,
                        bool excludeArt) {
    // Clear first, so nothing from an earlier count is left behind; the button is enabled only
    // when both the result and the posts are given.
    Clear();
    result_ = result;
    posts_ = std::move(posts);
    excludeArt_ = excludeArt;
    const bool ready = result_ != nullptr && posts_ != nullptr;
    countButton->setEnabled(ready);
    ShowNothing(ready ? QStringLiteral("集計を押すとことばを数えます") : QString());
}

void TWordsPage::Clear() {
    words_.reset();
    result_ = nullptr;
    posts_.reset();
    // The blocker stops clearing the box from reaching ShowMember through currentIndexChanged.
    QSignalBlocker block(memberBox);
    memberBox->clear();
    memberBox->setEnabled(false);
    wordEdit->clear();
    wordEdit->setEnabled(false);
    wordEdit->setCompleter(nullptr);
    countButton->setEnabled(false);
    ShowNothing(QStringLiteral("実行の後で集計するとことばを数えます"));
}

// Empties the chart and the member table and puts why in the status line. Clearing topShown_ stops
// resize events from drawing the bars again.
void TWordsPage::ShowNothing(const QString& why) {
    statusLabel->setText(why);
    memberText->clear();
    topShown_ = false;
    SetChart(NewChart(QString()));
}

void TWordsPage::Count() {
    // Refuses while any job is running on the shared runner, or before a run has given a result
    // and posts.
    if (runner_.Running() || result_ == nullptr || posts_ == nullptr) return;
    // The word count reads the logs again: a log changed since the run is said, not counted.
    for (size_t file = 0; file < posts_->Request.CheckedFiles.size(); ++file)
        CheckLog(*posts_, file);
    words_.reset();
    ShowNothing(QString());
    // found is shared by the job's body and found_: the thread writes into it, and OnCountEnded
    // reads it afterwards without a copy. posts and excludeArt are captured by value, so the body
    // never touches this page.
    auto found = std::make_shared<TFound>();
    found_ = found;
    std::shared_ptr<const TRunPosts> posts = posts_;
    const bool excludeArt = excludeArt_;
    TPostsJob::TBody body = [found, posts, excludeArt](const std::atomic<bool>& cancel,
                                                       TPostsProgress& progress) {
        // Only regular files are summed, as in TTallyJob, so a pipe adds nothing to the progress
        // total.
        uint64_t total = 0;
        for (const std::string& path : posts->Request.CheckedFiles) {
            struct stat st;
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                total += static_cast<uint64_t>(st.st_size);
        }
        progress.Total.store(total, std::memory_order_relaxed);
        // The copy of the run's request gets the matcher that was kept with the posts, so the
        // words are counted over the same quote lines that the run used.
        engine::TallyRequest request = posts->Request;
        request.QuoteMatcher = posts->Matcher.get();
        engine::TRunControl control;
        control.Cancel = &cancel;
        control.Progress = [&progress](uint64_t read) {
            progress.Read.store(read, std::memory_order_relaxed);
        };
        words::TWordsOptions options;
        options.Words = true;
        options.ExcludeArt = excludeArt;
        try {
            found->Run = words::MakeWordsRun(request, options, control);
        } catch (const words::EWordsError& e) {
            found->NoDictionary = e.Message();
        }
    };
    // The runner makes the job through this factory and calls OnCountEnded when it ends.
    runner_.Start(
        [&body](std::function<void()> finished) {
            return std::make_unique<TPostsJob>(std::move(body), std::move(finished));
        },
        [this] { OnCountEnded(); });
}

void TWordsPage::OnCountEnded() {
    std::unique_ptr<TBackgroundWork> work = runner_.TakeFinished();
    auto* job = dynamic_cast<TPostsJob*>(work.get());
    if (job == nullptr) return;
    // End and Failure are read before work is reset, because the job goes with it.
    const TPostsJob::TEnd end = job->End();
    const std::exception_ptr failure = job->Failure();
    work.reset();
    // found_ is moved out, so the next count starts from an empty slot.
    std::shared_ptr<TFound> found = std::move(found_);
    // The order of the branches matters: the dictionary message comes first, and counts are shown
    // only when their member list matches the run's. For example, a run with 12 members and a
    // count with 11 means the logs changed in between.
    if (end == TPostsJob::TEnd::Done && found && !found->NoDictionary.empty()) {
        ShowNothing(Show(found->NoDictionary));
    } else if (end == TPostsJob::TEnd::Done && found && result_ != nullptr &&
               found->Run.Words.Members.size() == result_->Members.size()) {
        words_ = std::make_unique<words::TWordsResult>(std::move(found->Run.Words));
        // The Japanese locale groups the word total, so 12345 is shown as 12,345.
        QString said = QStringLiteral("%1 語 (辞書 %2)")
                           .arg(QLocale(QLocale::Japanese, QLocale::Japan)
                                    .toString(static_cast<qlonglong>(words_->Words.size())))
                           .arg(U(words_->Dictionary));
        // A stop list of the user's passed over for the shipped one: its words were counted.
        for (const words::TNote& note : words_->Notes)
            said += QLatin1Char('\n') + ShowWithPath(note.Format, note.Path);
        statusLabel->setText(said);
        QSignalBlocker block(memberBox);
        memberBox->clear();
        // The box follows the order of result_->Members, so a box index is also an index into
        // words_->Members, whose size was checked equal above.
        for (const engine::RankRecord& r : result_->Members)
            memberBox->addItem(U(exports::LogText(r.ID)) + QLatin1Char(' ') +
                               U(exports::LogText(r.Handle)));
        memberBox->setEnabled(!result_->Members.empty());
        QStringList all;
        for (const words::TWordEntry& w : words_->Words) all << U(w.Word);
        auto* completer = new QCompleter(all, wordEdit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        wordEdit->setCompleter(completer);
        wordEdit->setEnabled(true);
        DrawTop();
        // Shows the first member's table, or clears the table when the run has no members.
        ShowMember(result_->Members.empty() ? -1 : 0);
    } else if (end == TPostsJob::TEnd::Done) {
        // The logs changed between the run and the count: its members are not the run's.
        ShowNothing(QStringLiteral("ﾛｸﾞが実行の後に変更されています. もう一度実行してください"));
    } else if (end == TPostsJob::TEnd::Cancelled) {
        ShowNothing(Show(text::RunCancelled()));
    } else {
        ShowNothing(QString());
    }
    // The runner is released before the failure is rethrown through guard_, so it is free even
    // when the guard reports an error; CountFinished is emitted last.
    runner_.Release();
    if (end == TPostsJob::TEnd::Failed && failure)
        guard_([&failure] { std::rethrow_exception(failure); });
    emit CountFinished();
}

void TWordsPage::DrawTop() {
    if (!words_) return;
    // As many bars as the view has room for with their names legible, up to the HTML's.
    const int room = (view->height() - 60) / 17;
    bars_ = exports::MakeWordBars(
        *words_, static_cast<size_t>(std::clamp(room, 5, static_cast<int>(exports::kWordBars))));
    topShown_ = true;
    QChart* chart = NewChart(U(bars_.Title));
    auto* series = new QHorizontalBarSeries;
    series->setBarWidth(0.7);
    auto* counts = new QBarSet(U(exports::text::kWords));
    counts->setColor(QColor(exports::kFilesColour));
    counts->setBorderColor(QColor(exports::kFilesColour));
    // The most used word at the top.
    const size_t n = bars_.Words.size();
    int64_t max = 0;
    QStringList rows;
    // A horizontal bar series draws row 0 at the bottom, so the bars are appended in reverse
    // order, and a row r maps back to entry n - 1 - r.
    for (size_t row = 0; row < n; ++row) {
        counts->append(static_cast<qreal>(bars_.Counts[n - 1 - row]));
        max = std::max(max, bars_.Counts[n - 1 - row]);
        rows << ChartLabel(bars_.Words[n - 1 - row]);
    }
    // The size check guards against bars_ being rebuilt by a later DrawTop while this chart is
    // still alive and waiting for deleteLater.
    connect(counts, &QBarSet::hovered, chart, [this, n](bool on, int row) {
        if (!on || row < 0 || static_cast<size_t>(row) >= n || n != bars_.Tips.size())
            return QToolTip::hideText();
        QToolTip::showText(QCursor::pos(),
                           PlainTip(U(bars_.Tips[n - 1 - static_cast<size_t>(row)])));
    });
    // A bar leads to its word's months.
    connect(counts, &QBarSet::clicked, this, [this, n](int row) {
        if (row < 0 || static_cast<size_t>(row) >= n || n != bars_.Words.size()) return;
        const QString word = U(bars_.Words[n - 1 - static_cast<size_t>(row)]);
        wordEdit->setText(word);
        ShowWord(word);
    });
    series->append(counts);
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(rows);
    names->setLabelsFont(ChartFont(11));
    names->setGridLineVisible(false);
    names->setTruncateLabels(false);
    chart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
    // The axis top comes from the largest count among the bars that are shown, not among all
    // words.
    QValueAxis* axis = CountAxis(max);
    chart->addAxis(axis, Qt::AlignTop);
    series->attachAxis(axis);
    SetChart(chart);
}

void TWordsPage::ShowWord(const QString& word) {
    if (!words_) return;
    const QString typed = word.trimmed();
    // Blank or space-only text goes back to the top-words bars.
    if (typed.isEmpty()) return DrawTop();
    topShown_ = false;
    months_ = exports::MakeWordMonths(*words_, {typed.toStdString()});
    // A word that was never counted gets a titled chart with no series.
    if (months_.Words.empty() || months_.Months.empty()) {
        SetChart(NewChart(QStringLiteral("「%1」は数えられていません").arg(typed)));
        return;
    }
    const exports::TSeries& series = months_.Words.front();
    QChart* chart = NewChart(U(months_.Title) + QStringLiteral(": ") + typed);
    auto* line = new QLineSeries;
    line->setColor(QColor(U(series.Colour)));
    // Points are drawn only up to 62 months; beyond that, only the line is drawn.
    line->setPointsVisible(months_.Months.size() <= 62);
    int64_t max = 0;
    for (size_t m = 0; m < series.Values.size(); ++m) {
        line->append(static_cast<qreal>(m), static_cast<qreal>(series.Values[m]));
        max = std::max(max, series.Values[m]);
    }
    connect(line, &QLineSeries::hovered, chart, [this](const QPointF& at, bool on) {
        const long m = std::lround(at.x());
        if (!on || m < 0 || static_cast<size_t>(m) >= months_.Months.size())
            return QToolTip::hideText();
        QToolTip::showText(QCursor::pos(),
                           PlainTip(U(exports::WordMonthTip(months_, 0, static_cast<size_t>(m)))));
    });
    chart->addSeries(line);
    // Months by their labels, about a dozen at most; the rest between them unlabelled.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLabelsFont(ChartFont(11));
    axis->setGridLineVisible(false);
    const size_t count = months_.Months.size();
    // The range runs from -0.5 to count - 0.5, so each month's index sits at the middle of its own
    // slot.
    axis->setStartValue(-0.5);
    axis->setRange(-0.5, static_cast<double>(count) - 0.5);
    // For example, 30 months give every = (30 + 11) / 12 = 3, so labels appear at months 0, 3, …
    // 27, which is 10 labels.
    const size_t every = std::max<size_t>(1, (count + 11) / 12);
    for (size_t m = 0; m < count; m += every)
        axis->append(U(months_.Months[m]), static_cast<qreal>(m));
    chart->addAxis(axis, Qt::AlignBottom);
    line->attachAxis(axis);
    QValueAxis* counts = CountAxis(max);
    chart->addAxis(counts, Qt::AlignLeft);
    line->attachAxis(counts);
    SetChart(chart);
}

void TWordsPage::SetChart(QChart* chart) {
    // The view gives the chart it showed back: it goes once the signal that led here is over.
    QChart* old = view->chart();
    view->setChart(chart);
    if (old != nullptr) old->deleteLater();
}

// The queued call runs after the layout has given the view its new height; topShown_ is checked
// again because a word chart may have been shown in the meantime.
void TWordsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view's new height holds more bars, or fewer.
    if (topShown_)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (topShown_) DrawTop();
            },
            Qt::QueuedConnection);
}

void TWordsPage::ShowMember(int member) {
    // Any index outside either member list only clears the table, which covers -1 from an emptied
    // box.
    if (!words_ || result_ == nullptr || member < 0 ||
        static_cast<size_t>(member) >= result_->Members.size() ||
        static_cast<size_t>(member) >= words_->Members.size()) {
        memberText->clear();
        return;
    }
    // The index is set with signals blocked, so ShowMember does not run a second time through
    // currentIndexChanged.
    if (memberBox->currentIndex() != member) {
        QSignalBlocker block(memberBox);
        memberBox->setCurrentIndex(member);
    }
    const engine::RankRecord& r = result_->Members[static_cast<size_t>(member)];
    const words::TMemberWords& m = words_->Members[static_cast<size_t>(member)];
    const auto& columns = exports::text::kMemberWordColumns;
    QString html = QStringLiteral("<p><b>%1 %2</b> %3 %4</p>")
                       .arg(H(exports::LogText(r.ID)), H(exports::LogText(r.Handle)), H(columns[2]),
                            U(engine::FormatComma(r.Posts)));
    // The expressions per 100 posts, as the HTML's table gives them.
    html += QStringLiteral("<table cellspacing=0 cellpadding=2><tr><th colspan=2 align=left>") +
            H(exports::text::kPer100Posts) + QStringLiteral("</th></tr>");
    // The order here must match columns[5] to columns[8], which label these four rates in the loop
    // below.
    const int64_t rates[] = {m.Expressions.Laughs, m.Expressions.Kaomoji, m.Expressions.Questions,
                             m.Expressions.Exclamations};
    for (size_t i = 0; i < 4; ++i)
        html += QStringLiteral("<tr><td>%1</td><td align=right>%2</td></tr>")
                    .arg(H(columns[5 + i]), U(exports::Per100(rates[i], r.Posts)));
    html += QStringLiteral("<tr><td>%1</td><td align=right>%2</td></tr></table>")
                .arg(H(columns[9]), U(engine::FormatComma(m.ArtPosts)));
    html += QStringLiteral(
                "<table cellspacing=0 cellpadding=2><tr><th align=left>%1</th>"
                "<th></th><th width=12></th><th align=left>%2</th><th></th>"
                "<th align=right>G²</th></tr>")
                .arg(H(columns[3]), H(columns[4]));
    // Words and keywords sit side by side in one table, and the shorter list is padded with empty
    // cells; for example, 10 words and 7 keywords give 10 rows.
    const size_t rows = std::max(m.Words.size(), m.Keywords.size());
    for (size_t i = 0; i < rows; ++i) {
        html += QStringLiteral("<tr>");
        if (i < m.Words.size())
            html += QStringLiteral("<td>%1</td><td align=right>%2</td>")
                        .arg(H(m.Words[i].Word), U(engine::FormatComma(m.Words[i].Count)));
        else
            html += QStringLiteral("<td></td><td></td>");
        html += QStringLiteral("<td></td>");
        if (i < m.Keywords.size())
            html += QStringLiteral("<td>%1</td><td align=right>%2</td><td align=right>%3</td>")
                        .arg(H(m.Keywords[i].Word), U(engine::FormatComma(m.Keywords[i].Count)),
                             QString::number(m.Keywords[i].Score, 'f', 1));
        else
            html += QStringLiteral("<td></td><td></td><td></td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    memberText->setHtml(html);
}

}  // namespace app
