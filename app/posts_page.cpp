/*
 * Builds the 発言 tab: a filter bar (member box, pattern, title-only), a member's page of figures
 * and month bars, the post table and a reader pane, stacked in a splitter. A member choice or a
 * search starts a TPostsJob through the work runner; its body pushes rows into a shared TFound
 * under its lock, and a 100 ms timer moves them into the table model on the window's thread until
 * the end handler takes the rest. Choosing a row reads that post back and draws it in the reader,
 * colouring quoted lines and the search's matches. Sorting by handle or title and saving a listing
 * run as jobs of their own in the same way. Each of these checks the logs first and offers to
 * tally again when one cannot be read.
 */
#include "app/posts_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

#include "app/fonts.h"
#include "app/post_table_model.h"
#include "app/posts_job.h"
#include "app/save_flow.h"
#include "app/shown_text.h"
#include "app/work_runner.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/report.h"
#include "engine/texts.h"
#include "files/refusal.h"
#include "files/replace_file.h"
#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace app {

namespace {

// The colours of the reader: quoted lines as the charts show quoted characters, matches on the
// heatmap's lightest blue.
const QColor kQuotedText(0x00, 0x5A, 0x8C);
const QColor kMatchBack(0xFF, 0xE0, 0x80);

// A month count as YYYY-MM, the year from month / 12 and the month from the remainder plus one:
// month 25 gives 0002-02.
QString Month(int32_t month) {
    return QStringLiteral("%1-%2")
        .arg(month / 12, 4, 10, QLatin1Char('0'))
        .arg(month % 12 + 1, 2, 10, QLatin1Char('0'));
}

// Decodes the posted time into its parts and appends the post number zero-padded to five digits,
// so number 42 shows as #00042.
QString Stamp(const engine::TPostStamp& stamp) {
    int y, mo, d, h, mi;
    engine::DecodeDateTime(stamp.Posted, y, mo, d, h, mi);
    return QStringLiteral("%1/%2/%3 %4:%5 #%6")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(mo, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(stamp.Number, 5, 10, QLatin1Char('0'));
}

QString Comma(int64_t v) {
    return Show(engine::FormatComma(v));
}

// Where a pattern is found in a line, as UTF-16 ranges of the line shown: every match left to
// right (only the first for a pattern anchored at the line's start).
std::vector<std::pair<int, int>> Matches(const TAWKStr& awk, std::string_view line) {
    std::vector<std::pair<int, int>> ranges;
    size_t at = 0;
    // The test is <= so that an empty match at the very end of the line is still tried once.
    while (at <= line.size()) {
        int32_t start = 0, length = 0;
        // A result of zero or less means no further match and ends the scan; start comes back
        // 1-based within the substring passed.
        if (awk.Match(line.substr(at), start, length) <= 0) break;
        // start is 1-based: a match at the substring's first byte has start 1, so from equals at.
        const size_t from = at + static_cast<size_t>(start - 1);
        const size_t to = from + static_cast<size_t>(length);
        // Ranges are UTF-16 widths of the converted text, not byte counts: the bytes before the
        // match and the match itself are each shown and measured. Empty matches add no range.
        if (length > 0)
            ranges.emplace_back(static_cast<int>(Show(line.substr(0, from)).size()),
                                static_cast<int>(Show(line.substr(from, to - from)).size()));
        // Each later try passes a substring, whose start an anchored pattern would take for the
        // line's start, so only the first match counts.
        if (awk.Matcher() == TAWKStr::TMatcher::Anchored) break;
        // On past the match, by a whole character when it was empty.
        size_t next = to;
        // Past an empty match the scan steps one character: two bytes on a Shift-JIS lead byte
        // with a byte after it, else one, so it neither splits a character nor loops in place.
        if (length == 0)
            next = from + (from < line.size() &&
                                   sjis::IsLeadByte(static_cast<unsigned char>(line[from])) &&
                                   from + 1 < line.size()
                               ? 2
                               : 1);
        at = next;
    }
    return ranges;
}

}  // namespace

// Rows handed over by the work going on, taken on the window's thread.
struct TPostsPage::TFound {
    // Held by the job's thread to push and by the window's thread to take; the rows are swapped
    // out under it.
    std::mutex lock;
    std::vector<TPostRow> rows;
    std::vector<std::string> texts;  // of a sort by texts
    // The running job's progress, set by the body when it starts and cleared by the page before
    // the job that owns it is destroyed or replaced.
    std::atomic<const TPostsProgress*> progress{nullptr};
};

TMonthBars::TMonthBars(QWidget* parent) : QWidget(parent) {
    // The least height leaves 32 pixels of bars under the 12-pixel band for the month labels.
    setMinimumSize(120, 44);
    setMouseTracking(true);
}

// One slot per calendar month from the first to the last given, months with no entry left at zero:
// months 10, 11 and 14 give five slots, the 12 and 13 slots empty. An empty list clears the bars.
void TMonthBars::SetMonths(const std::vector<engine::TMonthCounts>& months) {
    counts_.clear();
    if (!months.empty()) {
        first_ = months.front().Month;
        // The span assumes the months arrive in ascending order, the last one the latest.
        counts_.assign(static_cast<size_t>(months.back().Month - first_ + 1), 0);
        for (const engine::TMonthCounts& m : months)
            counts_[static_cast<size_t>(m.Month - first_)] = m.Counts.Posts;
    }
    update();
}

// Maps an x position to a slot by proportion, in 64 bits so the product cannot overflow: with 5
// slots in a 100-pixel widget, x 45 gives 45 * 5 / 100 = 2. Anything off the slots gives -1.
int TMonthBars::BarAt(int x) const {
    if (counts_.empty() || width() <= 0) return -1;
    const int bar =
        static_cast<int>(static_cast<int64_t>(x) * static_cast<int64_t>(counts_.size()) / width());
    return bar >= 0 && bar < static_cast<int>(counts_.size()) ? bar : -1;
}

void TMonthBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (counts_.empty()) return;
    const int64_t max = *std::max_element(counts_.begin(), counts_.end());
    const int n = static_cast<int>(counts_.size());
    // The top 12 pixels hold the first and last month labels; the bars fill the rest, scaled so
    // the largest count reaches the full height.
    const int h = height() - 12;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x72, 0xB2));
    for (int i = 0; i < n; ++i) {
        // Slot edges come from integer proportion so rounding spreads across the width; each bar
        // leaves a one-pixel gap but is never narrower than one pixel.
        const int x0 = i * width() / n, x1 = (i + 1) * width() / n;
        // A max of zero means every count is zero: no bars, and no division by zero.
        const int bar = max == 0 ? 0 : static_cast<int>(counts_[static_cast<size_t>(i)] * h / max);
        painter.drawRect(x0, 12 + h - bar, std::max(1, x1 - x0 - 1), bar);
    }
    QFont small = ProportionalFont();
    small.setPixelSize(10);
    painter.setFont(small);
    painter.setPen(Qt::darkGray);
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignTop | Qt::AlignLeft, Month(first_));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignTop | Qt::AlignRight,
                     Month(first_ + n - 1));
}

// A tooltip names the month under the pointer and its posts; off the bars any shown tooltip is
// hidden. Returning true keeps the base class from showing one of its own.
bool TMonthBars::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int bar = BarAt(help->pos().x());
        if (bar >= 0)
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("%1: %2 件")
                                   .arg(Month(first_ + bar))
                                   .arg(counts_[static_cast<size_t>(bar)]),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

// Builds the filter bar, the member's page, the table and the reader, puts the last three in a
// vertical splitter, then wires each user action to run inside guard_.
TPostsPage::TPostsPage(TDesktop& desktop, TWorkRunner& runner, TSaveFlow& saving,
                       std::function<void(const std::function<void()>&)> guard, QWidget* parent)
    : QWidget(parent),
      desktop_(desktop),
      runner_(runner),
      saving_(saving),
      guard_(std::move(guard)) {
    saveState_.DefaultSuffix = QStringLiteral("csv");

    // The filter bar.
    auto* memberLabel = new QLabel(QStringLiteral("発言者(&M)"));
    memberBox = new QComboBox;
    memberBox->setEditable(true);
    memberBox->setInsertPolicy(QComboBox::NoInsert);
    memberBox->setMinimumContentsLength(12);
    memberBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    memberBox->setToolTip(QStringLiteral("発言を一覧する発言者 IDかハンドルの一部で探せます"));
    // Completion by substring in any case, so typing part of an ID or a handle offers every member
    // whose item holds it.
    memberBox->completer()->setFilterMode(Qt::MatchContains);
    memberBox->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    memberBox->completer()->setCompletionMode(QCompleter::PopupCompletion);
    memberLabel->setBuddy(memberBox);
    auto* patternLabel = new QLabel(QStringLiteral("検索(&G)"));
    patternEdit = new QLineEdit;
    patternEdit->setToolTip(
        QStringLiteral("題名と本文から探す正規表現 (引用行正規表現と同じ書き方)"));
    patternLabel->setBuddy(patternEdit);
    titleOnlyBox = new QCheckBox(QStringLiteral("題名のみ(&I)"));
    titleOnlyBox->setToolTip(QStringLiteral("題名だけを探す"));
    searchButton = new QPushButton(QStringLiteral("検索"));
    searchButton->setAutoDefault(true);
    searchButton->setToolTip(QStringLiteral("発言者と正規表現で発言を一覧"));
    countLabel = new QLabel;
    countLabel->setTextFormat(Qt::PlainText);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(4);
    bar->addWidget(memberLabel);
    bar->addWidget(memberBox, 2);
    bar->addWidget(patternLabel);
    bar->addWidget(patternEdit, 3);
    bar->addWidget(titleOnlyBox);
    bar->addWidget(searchButton);
    bar->addWidget(countLabel);

    // The member's page.
    memberPanel = new QWidget;
    figuresLabel = new QLabel;
    figuresLabel->setTextFormat(Qt::PlainText);
    figuresLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    monthBars = new TMonthBars;
    roomsLabel = new QLabel;
    roomsLabel->setTextFormat(Qt::PlainText);
    roomsLabel->setWordWrap(true);
    threadsLabel = new QLabel;
    threadsLabel->setTextFormat(Qt::PlainText);
    threadsLabel->setWordWrap(true);
    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(roomsLabel);
    side->addWidget(threadsLabel);
    side->addStretch(1);
    auto* page = new QHBoxLayout(memberPanel);
    page->setContentsMargins(4, 2, 4, 2);
    page->addWidget(figuresLabel, 3);
    page->addWidget(monthBars, 2);
    page->addLayout(side, 3);
    QFont small = ProportionalFont();
    small.setPixelSize(10);
    for (QLabel* label : {figuresLabel, roomsLabel, threadsLabel}) label->setFont(small);
    // Shown only while a member's posts are listed.
    memberPanel->hide();

    // The table and the reader.
    model_ = new TPostTableModel(this);
    table = new QTableView;
    table->setModel(model_);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    // -1 marks no column: the rows stand in the order found.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(18);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setTabKeyNavigation(false);
    // One width per model column in TColumn order; the array's nine entries match kColumns.
    const int widths[] = {46, 44, 118, 80, 96, 150, 50, 72, 110};
    for (int c = 0; c < TPostTableModel::kColumns; ++c) table->setColumnWidth(c, widths[c]);
    reader = new QTextEdit;
    reader->setReadOnly(true);
    reader->setFont(FixedFont());
    reader->setLineWrapMode(QTextEdit::NoWrap);
    reader->setTabChangesFocus(true);
    // Its own least height would leave the table a row or two at the window's least size.
    reader->setMinimumHeight(48);
    reader->setToolTip(QString());
    split_ = new QSplitter(Qt::Vertical);
    QSplitter* split = split_;
    split->addWidget(memberPanel);
    split->addWidget(table);
    split->addWidget(reader);
    // On resizes the member's page keeps its height, the table and the reader share the change 3
    // to 2.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 2);
    // No pane can be dragged down to nothing.
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    takeTimer_ = new QTimer(this);
    // Every 100 ms while a listing runs, the rows found so far move into the model; OnListingEnded
    // stops it.
    takeTimer_->setInterval(100);
    connect(takeTimer_, &QTimer::timeout, this, [this] { TakeFound(); });
    connect(memberBox, &QComboBox::activated, this,
            [this](int index) { guard_([this, index] { OnMemberChosen(index); }); });
    connect(searchButton, &QPushButton::clicked, this, [this] { guard_([this] { Search(); }); });
    connect(patternEdit, &QLineEdit::returnPressed, this, [this] { guard_([this] { Search(); }); });
    // Changing the current row draws that row's post in the reader.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowPost(current.row()); });
    connect(model_, &TPostTableModel::TextSortWanted, this,
            [this](int column, Qt::SortOrder order) {
                guard_([this, column, order] { OnTextSortWanted(column, order); });
            });
    connect(model_, &TPostTableModel::ReadFailed, this,
            [this](const std::string& format, const std::string& path) {
                guard_([this, &format, &path] { SayChanged(format, path); });
            });
    // The filter takes Copy on the table and the reader, and Up and Down on the reader; see
    // eventFilter.
    table->installEventFilter(this);
    reader->installEventFilter(this);
    // Starts with no run: controls disabled and the prompt to run shown.
    Clear();
}

TPostsPage::~TPostsPage() {
    // A running job's body may still hold the shared TFound; its progress pointer is cleared as
    // the page goes.
    if (found_) found_->progress = nullptr;
}

// The controls SetRun enables together, and only when the run has posts.
std::vector<QWidget*> TPostsPage::Stops() const {
    return {memberBox, patternEdit, titleOnlyBox, searchButton, table, reader};
}

// Swaps in the new run: a fresh text reader for the model, an empty query, an empty reader and a
// refilled member list, then the controls enabled only when posts were given.
void TPostsPage::SetRun(const engine::TTallyResult* result,
                        std::shared_ptr<const TRunPosts> posts) {
    result_ = result;
    posts_ = std::move(posts);
    // The page owns the text reader; the model only borrows its pointer through SetTexts.
    texts_ = posts_ ? std::make_unique<TPostTexts>(posts_) : nullptr;
    model_->SetTexts(texts_.get());
    model_->SetRun(result_, posts_);
    query_ = {};
    shown_.reset();
    shownLines_.clear();
    highlight_.reset();
    reader->clear();
    memberPanel->hide();
    // OnMemberChosen returns at once while building_ is set, so refilling the box lists nothing.
    building_ = true;
    memberBox->clear();
    // Item 0 stands for everyone; member i of the result is item i + 1.
    memberBox->addItem(QStringLiteral("(全員)"));
    if (result_ != nullptr)
        for (const engine::RankRecord& m : result_->Members)
            memberBox->addItem(Show(m.ID) + QLatin1Char(' ') + Show(m.Handle));
    memberBox->setCurrentIndex(0);
    building_ = false;
    const bool enabled = posts_ != nullptr;
    for (QWidget* w : Stops()) w->setEnabled(enabled);
    countLabel->setText(enabled ? QStringLiteral("発言者を選ぶか、検索してください")
                                : QStringLiteral("実行すると発言を一覧できます"));
    // A new run has no finished listing yet.
    listingDone_ = false;
}

void TPostsPage::Clear() {
    SetRun(nullptr, nullptr);
}

void TPostsPage::OnMemberChosen(int index) {
    // Ignores choices made while the box is refilled and choices with no run.
    if (building_ || result_ == nullptr) return;
    // With a pattern in the box, the choice narrows the search; without, it lists the member.
    if (!patternEdit->text().isEmpty()) {
        Search();
        return;
    }
    // Item 0, or an index past the members, clears the member from the query and hides the
    // member's page.
    if (index <= 0 || static_cast<size_t>(index) > result_->Members.size()) {
        query_.Member.reset();
        query_.MemberID.clear();
        memberPanel->hide();
        return;
    }
    ShowMember(static_cast<size_t>(index - 1));
}

// Lists one member's posts from the member's own list of posts instead of searching every post,
// and shows the member's page.
void TPostsPage::ShowMember(size_t member) {
    if (result_ == nullptr || !posts_ || member >= result_->Members.size()) return;
    building_ = true;
    // The box is set without its handler running, so ShowMember can be called from elsewhere
    // without listing twice.
    memberBox->setCurrentIndex(static_cast<int>(member) + 1);
    building_ = false;
    // All the member's posts: a pattern left in the box would seem to filter them.
    patternEdit->clear();
    query_ = {};
    query_.Member = member;
    query_.MemberID = result_->Members[member].ID;
    ShowMemberPanel();
    // byIndex true: the rows are read back from the member's posts, not found by a search.
    StartListing(true);
}

// Lists every post posted between from and to as a search with no pattern or member; label goes
// before the count. The first argument is not used.
void TPostsPage::ShowPeriod(size_t, const engine::TDateTime& from, const engine::TDateTime& to,
                            const QString& label) {
    if (!posts_) return;
    building_ = true;
    memberBox->setCurrentIndex(0);
    building_ = false;
    patternEdit->clear();
    memberPanel->hide();
    query_ = {};
    query_.HasPeriod = true;
    query_.From = from;
    query_.To = to;
    periodLabel_ = label;
    StartListing(false);
}

void TPostsPage::Search() {
    if (!posts_) return;
    // The pattern in CP932, the encoding the logs are searched in.
    const std::string pattern = sjis::Utf8ToCp932(patternEdit->text().toStdString());
    // A member typed but not chosen from the list: the text names the one whose ID and handle
    // hold it, as the list offers while it is typed; none or several are said, nothing listed.
    const QString typed = memberBox->currentText().trimmed();
    int index = 0;
    if (!typed.isEmpty() && typed != memberBox->itemText(0)) {
        // An exact item text wins. findText gives -1 for none, and 0 is the everyone item; both go
        // on to the substring search below.
        index = memberBox->findText(typed, Qt::MatchExactly);
        if (index <= 0) {
            std::vector<int> holding;
            for (int i = 1; i < memberBox->count(); ++i)
                if (memberBox->itemText(i).contains(typed, Qt::CaseInsensitive))
                    holding.push_back(i);
            // With typed "ab" and items "ab1 x" and "zab y" there are two holders: the message
            // says so and nothing is listed.
            if (holding.size() != 1) {
                desktop_.Beep();
                desktop_.ShowMessage(
                    this,
                    holding.empty()
                        ? QStringLiteral("発言者 %1 は見つかりません").arg(typed)
                        : QStringLiteral("%1 に当たる発言者が %2 人います。一覧から選んでください")
                              .arg(typed)
                              .arg(holding.size()),
                    TDesktop::Icon::Information);
                return;
            }
            index = holding.front();
        }
    }
    building_ = true;
    memberBox->setCurrentIndex(index);
    building_ = false;
    TPostsQuery query;
    // A member chosen: index i maps to member i - 1.
    if (index > 0) {
        query.Member = static_cast<size_t>(index - 1);
        query.MemberID = result_->Members[*query.Member].ID;
    }
    query.Pattern = pattern;
    query.TitleOnly = titleOnlyBox->isChecked();
    // A member and no pattern: the same listing ShowMember makes from the member's own posts.
    if (pattern.empty() && query.Member) {
        query_ = query;
        ShowMemberPanel();
        StartListing(true);
        return;
    }
    // The pattern is tried before any listing: one the engine refuses is said, nothing goes.
    MakeListing(*posts_, query);
    query_ = query;
    if (query_.Member)
        ShowMemberPanel();
    else
        memberPanel->hide();
    StartListing(false);
}

// Checks each log of the run in turn; the first one CheckLog throws a file error for is said, and
// false tells the caller to start nothing.
bool TPostsPage::CheckLogs() {
    for (size_t file = 0; file < posts_->Stamps.size(); ++file) {
        try {
            CheckLog(*posts_, file);
        } catch (const engine::EFileError& e) {
            SayChanged(e.Format, e.Path);
            return false;
        }
    }
    return true;
}

// Beeps, shows the message with its path and asks whether to tally again; a yes emits
// RunAgainAsked.
void TPostsPage::SayChanged(const std::string& cp932Format, const std::string& path) {
    const QString text =
        ShowWithPath(cp932Format, path) + QStringLiteral("\nもう一度集計しますか?");
    desktop_.Beep();
    if (desktop_.Ask(this, text)) emit RunAgainAsked();
}

void TPostsPage::StartListing(bool byIndex) {
    // One job at a time through the runner: a start while another runs does nothing.
    if (!posts_ || runner_.Running()) return;
    if (!CheckLogs()) return;
    std::unique_ptr<TPostsListing> listing;
    // The listing is made before anything is cleared, so if MakeListing throws the rows shown stay
    // as they were.
    if (!byIndex) listing = MakeListing(*posts_, query_);
    highlight_.reset();
    if (!query_.Pattern.empty()) {
        // The pattern compiled again for the reader, to mark its matches in the post shown.
        highlight_ = std::make_shared<TAWKStr>();
        highlight_->SetRegExp(query_.Pattern);
    }
    model_->Clear();
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    shown_.reset();
    shownLines_.clear();
    reader->clear();
    listingDone_ = false;
    cancelled_ = false;
    searched_ = 0;
    // The old TFound loses its progress pointer before it is replaced.
    if (found_) found_->progress = nullptr;
    // A new TFound per listing, shared with the body: rows an earlier job still pushes go into its
    // own TFound and never reach this table.
    found_ = std::make_shared<TFound>();
    std::shared_ptr<TFound> found = found_;
    std::shared_ptr<const TRunPosts> run = posts_;
    TPostsJob::TBody body;
    if (byIndex) {
        // The member's posts, read back for their rows; Searched then counts them.
        body = [run, found, posts = run->PostsOf(*query_.Member)](const std::atomic<bool>& cancel,
                                                                  TPostsProgress& progress) {
            // Published so TakeFound can show how many posts have been looked at.
            found->progress = &progress;
            ReadBackRows(
                *run, posts,
                [&found](const TPostRow& row) {
                    const std::lock_guard<std::mutex> hold(found->lock);
                    found->rows.push_back(row);
                },
                cancel, progress);
        };
    } else {
        // shared_ptr because std::function needs a copyable callable and a unique_ptr is not one.
        body = [run, found, listing = std::shared_ptr<TPostsListing>(std::move(listing))](
                   const std::atomic<bool>& cancel, TPostsProgress& progress) {
            found->progress = &progress;
            SearchRows(
                *run, *listing,
                [&found](const TPostRow& row) {
                    const std::lock_guard<std::mutex> hold(found->lock);
                    found->rows.push_back(row);
                },
                cancel, progress);
        };
    }
    countLabel->setText(QStringLiteral("一覧しています…"));
    // The factory builds the job, which starts its thread at once; OnListingEnded runs when it
    // finishes.
    runner_.Start(
        [&body](std::function<void()> finished) {
            return std::make_unique<TPostsJob>(std::move(body), std::move(finished));
        },
        [this] { OnListingEnded(); });
    takeTimer_->start();
}

void TPostsPage::TakeFound() {
    if (!found_) return;
    std::vector<TPostRow> rows;
    {
        const std::lock_guard<std::mutex> hold(found_->lock);
        // Swapping holds the lock only for a pointer exchange; the model is filled after it is
        // released.
        rows.swap(found_->rows);
    }
    // Null once the job is over or has not started its body yet; searched_ then keeps its last
    // value.
    if (const TPostsProgress* progress = found_->progress.load())
        searched_ = progress->Searched.load(std::memory_order_relaxed);
    model_->Append(rows);
    ShowCount();
}

void TPostsPage::OnListingEnded() {
    // The finished work handed back by the runner; anything but a posts job leaves the page as it
    // is.
    std::unique_ptr<TBackgroundWork> work = runner_.TakeFinished();
    auto* job = dynamic_cast<TPostsJob*>(work.get());
    if (job == nullptr) return;
    // The timer and the progress pointer are cleared while the job still lives, before work.reset
    // destroys the progress with the job.
    takeTimer_->stop();
    found_->progress = nullptr;
    searched_ = job->Searched();
    const TPostsJob::TEnd end = job->End();
    const std::exception_ptr failure = job->Failure();
    work.reset();
    // A last take picks up rows pushed between the last tick and the job's end.
    TakeFound();
    runner_.Release();
    // Only a complete listing fills the member's rooms and days or selects the first row; a
    // cancelled one keeps its partial rows and says so in the count.
    listingDone_ = end == TPostsJob::TEnd::Done;
    cancelled_ = end == TPostsJob::TEnd::Cancelled;
    if (listingDone_) {
        if (query_.Member) ShowRoomsAndDays();
        if (model_->rowCount() > 0) table->selectRow(0);
    }
    ShowCount();
    // A file error shows in the count label and offers to tally again; any other failure is
    // rethrown inside guard_.
    if (end == TPostsJob::TEnd::Failed) {
        try {
            std::rethrow_exception(failure);
        } catch (const engine::EFileError& e) {
            countLabel->setText(ShowWithPath(e.Format, e.Path));
            SayChanged(e.Format, e.Path);
        } catch (...) {
            guard_([&failure] { std::rethrow_exception(failure); });
        }
    }
    emit ListingEnded();
}

// Without a pattern or a period every post looked at is listed, so only the hits are shown;
// otherwise the hits and the posts searched, after the period's label when there is one.
void TPostsPage::ShowCount() {
    const int hits = model_->rowCount();
    QString text;
    if (query_.Pattern.empty() && !query_.HasPeriod)
        text = QStringLiteral("%1 件").arg(Comma(hits));
    else
        text = QStringLiteral("%1 件 / %2 発言中").arg(Comma(hits), Comma(searched_));
    if (query_.HasPeriod) text = periodLabel_ + QStringLiteral(": ") + text;
    if (cancelled_) text += QStringLiteral(" (ｷｬﾝｾﾙしました)");
    countLabel->setText(text);
}

void TPostsPage::ShowMemberPanel() {
    if (result_ == nullptr || !query_.Member) return;
    const size_t m = *query_.Member;
    const engine::RankRecord& r = result_->Members[m];
    // Characters outside quotes: 1000 in all with 300 quoted gives 700.
    const int64_t own = r.TotalChars - r.QuotedChars;
    QStringList lines;
    lines << Show(r.ID) + QLatin1Char(' ') + Show(r.Handle);
    lines << QStringLiteral("発言 %1 (%2位)  文字 %3 (%4位)  平均 %5 (%6位)")
                 .arg(Comma(r.Posts))
                 .arg(r.MesRank)
                 .arg(Comma(r.TotalChars))
                 .arg(r.CharRank)
                 .arg(QString::number(r.Average, 'f', 1))
                 .arg(r.AveRank);
    lines << QStringLiteral("引用外 %1  引用 %2 (%3)")
                 .arg(Comma(own), Comma(r.QuotedChars),
                      Show(engine::QuoteRatioText(r.QuotedChars, r.TotalChars)).trimmed());
    // Times and Threads are checked against the member's index on their own, the page showing what
    // the result has.
    if (m < result_->Times.size()) {
        const engine::TMemberTimes& t = result_->Times[m];
        lines << Stamp(t.First) + QStringLiteral(" ～ ") + Stamp(t.Last);
        monthBars->SetMonths(t.Months);
    } else {
        monthBars->SetMonths({});
    }
    figuresLabel->setText(lines.join(QLatin1Char('\n')));
    QStringList threads;
    if (m < result_->Threads.size()) {
        const engine::TMemberThreads& t = result_->Threads[m];
        threads << QStringLiteral("スレッド %1  返信 %2  返信された %3")
                       .arg(Comma(t.ThreadsStarted), Comma(t.AnswersGiven),
                            Comma(t.AnswersReceived));
        const auto partners = [this](const std::vector<engine::TThreadPartner>& list) {
            QStringList names;
            for (const engine::TThreadPartner& p : list)
                if (p.Member < result_->Members.size())
                    names << Show(result_->Members[p.Member].Handle) + QLatin1Char('(') +
                                 Comma(p.Answers) + QLatin1Char(')');
            return names.isEmpty() ? QStringLiteral("なし") : names.join(QStringLiteral(", "));
        };
        threads << QStringLiteral("よく返信した相手: ") + partners(t.Answered);
        threads << QStringLiteral("よく返信をくれた相手: ") + partners(t.AnsweredBy);
    }
    threadsLabel->setText(threads.join(QLatin1Char('\n')));
    // A placeholder until ShowRoomsAndDays fills it from a complete listing.
    roomsLabel->setText(QStringLiteral("会議室: …"));
    if (!memberPanel->isVisible()) {
        // The page as high as its lines; the table and the reader share the rest, the table
        // the larger part, since its head and scroll bar take a part of its own.
        // Once the tab, just brought forward, has been laid out.
        memberPanel->show();
        // Deferred by a zero timer so split_'s height is the laid-out one. The page takes its
        // hint, the table 3/5 of the rest, the reader what is left: 500 high with a 100-pixel page
        // gives 100, 240 and 160.
        QTimer::singleShot(0, this, [this] {
            const int total = split_->height();
            const int panel = memberPanel->sizeHint().height();
            const int table = (total - panel) * 3 / 5;
            split_->setSizes({panel, table, total - panel - table});
        });
    }
}

void TPostsPage::ShowRoomsAndDays() {
    // From the member's rows, read back: each room with its posts, and the days written on.
    std::map<int, int64_t> rooms;
    std::set<int32_t> days;
    for (const TPostRow& row : model_->Rows()) {
        rooms[row.Room] += 1;
        // Minutes counted from a start divided into days: minute 2880 falls on day 2, minutes 0 to
        // 1439 on day 0.
        days.insert(row.Minutes / 1440);
    }
    std::vector<std::pair<int64_t, int>> byCount;
    // Counts negated so an ascending sort puts the busiest room first, rooms with equal counts in
    // room order.
    for (const auto& [room, count] : rooms) byCount.emplace_back(-count, room);
    std::sort(byCount.begin(), byCount.end());
    QStringList shown;
    for (const auto& [count, room] : byCount)
        shown << QStringLiteral("%1 (%2)").arg(room).arg(Comma(-count));
    roomsLabel->setText(QStringLiteral("会議室: ") + shown.join(QStringLiteral(", ")));
    // The days written on, after the quoted characters.
    QStringList lines = figuresLabel->text().split(QLatin1Char('\n'));
    if (lines.size() > 2)
        lines[2] +=
            QStringLiteral("  発言した日 %1 日").arg(Comma(static_cast<int64_t>(days.size())));
    figuresLabel->setText(lines.join(QLatin1Char('\n')));
}

void TPostsPage::ShowPost(int row) {
    // Cleared first, so a failed read or a row out of range leaves no older post shown.
    shown_.reset();
    shownLines_.clear();
    reader->clear();
    if (!posts_ || row < 0 || row >= model_->rowCount()) return;
    const uint32_t post = model_->Row(row).Post;
    std::vector<std::pair<std::string, bool>> lines;
    try {
        // The whole post is read before anything is drawn; cut marks a line that was shortened,
        // shown with the cut mark after it.
        texts_->Text(post, [&lines](std::string_view line, bool cut) {
            lines.emplace_back(std::string(line), cut);
        });
    } catch (const engine::EFileError& e) {
        // Never another post's text: the message instead.
        reader->setPlainText(ShowWithPath(e.Format, e.Path));
        SayChanged(e.Format, e.Path);
        return;
    }
    shown_ = post;
    QTextCursor cursor(reader->document());
    QTextCharFormat plain;
    QTextCharFormat quoted;
    quoted.setForeground(kQuotedText);
    QTextCharFormat match;
    match.setBackground(kMatchBack);
    // Counts the lines that are not room lines: the first is the header, the second the date line,
    // any later ones the body.
    int nonRoom = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [text, cut] = lines[i];
        const uint8_t kinds = engine::LineKinds(text);
        const bool room = (kinds & engine::kKindRoom) != 0;
        if (!room) ++nonRoom;
        // Body lines only: the header and the date line are never quoted.
        const bool body = !room && nonRoom > 2;
        // Quoted when the run has a quote pattern and it matches the line's bytes.
        const bool isQuoted = body && posts_->Matcher && posts_->Matcher->Match(text) > 0;
        const QString shown = Show(text);
        if (i > 0) cursor.insertBlock();
        // Where this line's block starts, for placing the matches found in it.
        const int blockStart = cursor.position();
        cursor.insertText(shown, isQuoted ? quoted : plain);
        if (cut) {
            QTextCharFormat mark = plain;
            mark.setForeground(Qt::darkRed);
            cursor.insertText(Show(engine::text::LineCutMark()), mark);
        }
        // A search's matches: in the title and the body lines, as the search looks at them.
        if (highlight_ && !room && nonRoom != 2) {
            std::string_view searched = text;
            size_t offset = 0;
            if (nonRoom == 1) {
                const engine::HeaderTexts header = (kinds & engine::kKindLongHeader)
                                                       ? engine::ParseLongHeader(text)
                                                       : engine::ParseShortHeader(text);
                // The title's byte offset within the line, from the pointer difference: the parsed
                // title views into text.
                offset = static_cast<size_t>(header.Title.data() - text.data());
                // Capped at kTitleLimit bytes, as the search looks at titles.
                searched = header.Title.substr(0, engine::kTitleLimit);
            }
            if (!query_.TitleOnly || nonRoom == 1) {
                // The offset converted to UTF-16, so a match found in the title lands at the right
                // place in the block.
                const int shift = static_cast<int>(Show(text.substr(0, offset)).size());
                for (const auto& [from, length] : Matches(*highlight_, searched)) {
                    QTextCursor mark(reader->document());
                    mark.setPosition(blockStart + shift + from);
                    mark.setPosition(blockStart + shift + from + length, QTextCursor::KeepAnchor);
                    mark.mergeCharFormat(match);
                }
            }
        }
        // Kept in the log's bytes with any cut mark, for Copy and for saving the shown post.
        shownLines_.push_back(text + (cut ? engine::text::LineCutMark() : std::string()));
    }
    reader->moveCursor(QTextCursor::Start);
}

void TPostsPage::CopyPost() {
    if (!shown_) return;
    QStringList lines;
    for (const std::string& line : shownLines_) lines << Show(line);
    // Every line, the last included, ends with a newline.
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

bool TPostsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == table || watched == reader)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // The reader's own selection is copied as it is; else the whole post.
            if (watched == reader && reader->textCursor().hasSelection()) return false;
            CopyPost();
            return true;
        }
        if (watched == reader && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Up and Down go through the table, wherever the focus is on the tab.
            const int row = table->currentIndex().row() + (key->key() == Qt::Key_Up ? -1 : 1);
            if (row >= 0 && row < model_->rowCount()) table->selectRow(row);
            // Taken even at either end, so the reader's cursor never moves on Up or Down.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPostsPage::OnTextSortWanted(int column, int order) {
    if (!posts_ || runner_.Running()) return;
    if (!CheckLogs()) return;
    std::vector<uint32_t> posts;
    // The posts in the rows' present order, the order in which SortByTexts expects the texts.
    for (const TPostRow& row : model_->Rows()) posts.push_back(row.Post);
    if (found_) found_->progress = nullptr;
    // A TFound of its own, not found_, so the listing's shared state is left untouched.
    auto found = std::make_shared<TFound>();
    std::shared_ptr<const TRunPosts> run = posts_;
    // Titles for the title column; for the handle column the handles.
    const bool titles = column == TPostTableModel::kTitle;
    TPostsJob::TBody body = [run, found, posts = std::move(posts), titles](
                                const std::atomic<bool>& cancel, TPostsProgress& progress) {
        std::vector<std::string> texts = ReadBackTexts(*run, posts, titles, cancel, progress);
        const std::lock_guard<std::mutex> hold(found->lock);
        found->texts = std::move(texts);
    };
    runner_.Start(
        [&body](std::function<void()> finished) {
            return std::make_unique<TPostsJob>(std::move(body), std::move(finished));
        },
        [this, found, order] {
            std::unique_ptr<TBackgroundWork> work = runner_.TakeFinished();
            auto* job = dynamic_cast<TPostsJob*>(work.get());
            if (job == nullptr) return;
            const TPostsJob::TEnd end = job->End();
            const std::exception_ptr failure = job->Failure();
            work.reset();
            runner_.Release();
            // Only a complete read sorts; a cancelled one leaves the rows in their order.
            if (end == TPostsJob::TEnd::Done)
                model_->SortByTexts(found->texts, static_cast<Qt::SortOrder>(order));
            if (end == TPostsJob::TEnd::Failed) {
                try {
                    std::rethrow_exception(failure);
                } catch (const engine::EFileError& e) {
                    SayChanged(e.Format, e.Path);
                } catch (...) {
                    guard_([&failure] { std::rethrow_exception(failure); });
                }
            }
            emit ListingEnded();
        });
}

void TPostsPage::Save() {
    if (!posts_) return;
    const FileDialogRequest request{
        QStringLiteral("名前を付けて発言を保存"),
        {QStringLiteral("CSVﾌｧｲﾙ(*.CSV) (*.csv)"), QStringLiteral("JSONﾌｧｲﾙ(*.JSON) (*.json)"),
         QStringLiteral("表示中の発言 Textﾌｧｲﾙ(*.TXT) (*.TXT)")},
        true,
        {QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("TXT")}};
    if (!saving_.Choose(request, saveState_)) return;
    // The third filter saves the post shown and needs no job; the others save the whole listing.
    if (saveState_.FilterIndex == 2) {
        if (!shown_) {
            desktop_.Beep();
            desktop_.ShowMessage(this, QStringLiteral("表示中の発言がありません"),
                                 TDesktop::Icon::Information);
            return;
        }
        const std::string path = saving_.Confirm(saveState_);
        if (path.empty()) return;
        // As the log has it: Shift-JIS, CR LF.
        std::string bytes;
        // shownLines_ holds the log's bytes, so the file keeps the log's encoding with CR LF line
        // ends.
        for (const std::string& line : shownLines_) bytes += line + "\r\n";
        TSaveFlow::Write(path, bytes);
        return;
    }
    // A save waits for no running job and needs every log readable.
    if (runner_.Running() || !CheckLogs()) return;
    // Made before Confirm, so a query the engine refuses ends the save before any path is settled.
    std::shared_ptr<TPostsListing> listing = MakeListing(*posts_, query_);
    const std::string path = saving_.Confirm(saveState_);
    if (path.empty()) return;
    // The second filter writes JSON, the first CSV.
    const TListingFormat format =
        saveState_.FilterIndex == 1 ? TListingFormat::Json : TListingFormat::Csv;
    std::shared_ptr<const TRunPosts> run = posts_;
    TPostsJob::TBody body = [run, listing, format, path](const std::atomic<bool>& cancel,
                                                         TPostsProgress& progress) {
        files::TReplacingWriter out;
        files::Blocker blocker;
        if (!out.Open(path, &blocker))
            throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
        bool ok = true;
        // ok stays false after the first failed write; the short circuit skips every later write.
        WriteListing(
            *run, *listing, format, [&](std::string_view bytes) { ok = ok && out.Write(bytes); },
            cancel, progress);
        // Written whole or not at all: a cancelled or failed save leaves the file as it was.
        if (!ok || !out.Commit())
            throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
    };
    runner_.Start(
        [&body](std::function<void()> finished) {
            return std::make_unique<TPostsJob>(std::move(body), std::move(finished));
        },
        [this] {
            std::unique_ptr<TBackgroundWork> work = runner_.TakeFinished();
            auto* job = dynamic_cast<TPostsJob*>(work.get());
            if (job == nullptr) return;
            const TPostsJob::TEnd end = job->End();
            const std::exception_ptr failure = job->Failure();
            work.reset();
            runner_.Release();
            if (end == TPostsJob::TEnd::Failed) {
                try {
                    std::rethrow_exception(failure);
                } catch (const engine::ELogChanged& e) {
                    SayChanged(e.Format, e.Path);
                } catch (...) {
                    guard_([&failure] { std::rethrow_exception(failure); });
                }
            }
            emit ListingEnded();
        });
}

}  // namespace app
