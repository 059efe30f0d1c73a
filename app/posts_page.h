// The 発言 tab: the posts behind the figures.
//
// A filter bar (the member, searchable by ID or handle; a pattern searched in titles and bodies,
// or in titles only), a table of the listed posts sortable by every column, and under it the
// selected post's text as stored, quoted lines set apart by colour and a pattern's matches
// highlighted. Up and Down move through the table, Ctrl+C copies the post's text. A member
// chosen shows, above the table, the member's figures from the run, posts per month as small
// bars, the rooms written in and whom the member answered most and was answered by most.
//
// Listing is work on a thread of its own, as a run is (the same progress and ｷｬﾝｾﾙ), and its
// rows appear while it goes on: a member's posts read back from the logs through the run's
// index, or a pass over the logs for a search or a period. Nothing of a post is kept but its
// row; its text is read back when it is shown. A log changed since the run is said, with the
// offer to run again, and never shown with another post's text.
#pragma once

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "app/run_posts.h"
#include "engine/tally_result.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTextEdit;
class QTimer;

namespace app {

class TPostTableModel;
class TSaveFlow;
class TWorkRunner;

// A member's posts per month as small bars, every month from the first to the last.
class TMonthBars : public QWidget {
public:
    explicit TMonthBars(QWidget* parent = nullptr);
    void SetMonths(const std::vector<engine::TMonthCounts>& months);
    // Posts per month, empty months included, and the first month (MonthIndex).
    const std::vector<int64_t>& Counts() const { return counts_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int BarAt(int x) const;
    std::vector<int64_t> counts_;
    int32_t first_ = 0;
};

class TPostsPage : public QWidget {
    Q_OBJECT
public:
    // guard runs a handler and shows what it raises, as the window's error handler does.
    TPostsPage(TDesktop& desktop, TWorkRunner& runner, TSaveFlow& saving,
               std::function<void(const std::function<void()>&)> guard, QWidget* parent = nullptr);
    ~TPostsPage() override;

    // A run's result and what was kept of its posts: the members listed, nothing chosen.
    void SetRun(const engine::TTallyResult* result, std::shared_ptr<const TRunPosts> posts);
    // No run (one started, or cancelled).
    void Clear();

    // The member's page and posts (place in the report); the period's posts of the activity
    // chart's period (its index).
    void ShowMember(size_t member);
    void ShowPeriod(size_t period, const engine::TDateTime& from, const engine::TDateTime& to,
                    const QString& label);
    // The pattern in the box searched (the member chosen, if any).
    void Search();
    // 保存 on this tab: the listing as CSV or JSON, as velk-posts writes it, or the shown post's
    // text.
    void Save();
    // The tab stops, in order.
    std::vector<QWidget*> Stops() const;
    // The post whose text is shown (an index entry), if any.
    std::optional<uint32_t> ShownPost() const { return shown_; }
    const TPostTableModel& Model() const { return *model_; }
    const TPostsQuery& Query() const { return query_; }
    // Whether the last listing went to its end.
    bool ListingDone() const { return listingDone_; }

    QComboBox* memberBox = nullptr;
    QLineEdit* patternEdit = nullptr;
    QCheckBox* titleOnlyBox = nullptr;
    QPushButton* searchButton = nullptr;
    QLabel* countLabel = nullptr;  // hits and posts searched
    QWidget* memberPanel = nullptr;
    QLabel* figuresLabel = nullptr;
    TMonthBars* monthBars = nullptr;
    QLabel* roomsLabel = nullptr;
    QLabel* threadsLabel = nullptr;
    QTableView* table = nullptr;
    QTextEdit* reader = nullptr;

signals:
    // The user asked to run again (a log changed since the run).
    void RunAgainAsked();
    // A listing has ended: done, failed or cancelled.
    void ListingEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TFound;  // rows found by the work going on, taken by the window's thread

    void OnMemberChosen(int index);
    void StartListing(bool byIndex);
    void TakeFound();
    void OnListingEnded();
    void OnTextSortWanted(int column, int order);
    void ShowMemberPanel();
    void ShowRoomsAndDays();
    void ShowCount();
    void ShowPost(int row);
    void CopyPost();
    // Says why a log cannot be read back (cp932Format with "%s" for path) and offers to run
    // again.
    void SayChanged(const std::string& cp932Format, const std::string& path);
    bool CheckLogs();

    TDesktop& desktop_;
    TWorkRunner& runner_;
    TSaveFlow& saving_;
    std::function<void(const std::function<void()>&)> guard_;
    const engine::TTallyResult* result_ = nullptr;
    std::shared_ptr<const TRunPosts> posts_;
    std::unique_ptr<TPostTexts> texts_;
    TPostTableModel* model_ = nullptr;
    QSplitter* split_ = nullptr;
    TPostsQuery query_;
    std::shared_ptr<TFound> found_;
    QTimer* takeTimer_ = nullptr;
    bool listingDone_ = false;
    bool cancelled_ = false;
    int64_t searched_ = 0;
    std::optional<uint32_t> shown_;
    std::vector<std::string> shownLines_;  // the shown post's lines (CP932), cut ones marked
    std::shared_ptr<TAWKStr> highlight_;   // the pattern of the listing, for the reader
    FileDialogState saveState_;
    QString periodLabel_;    // the chart's period listed
    bool building_ = false;  // the member box being filled: no choice made
};

}  // namespace app
