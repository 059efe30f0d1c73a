/*
 * Serves one tally run's post rows to a table view. SetRun takes the result and the run's posts
 * and resets everything, Append then adds rows in batches, and Clear empties the rows while
 * keeping the run. Each row points into the run's post index, from which the number, member and
 * file are read. Handles and titles are read on demand and cached in heads_, so only the rows
 * painted pay for a read, and a read failure is announced once per run through ReadFailed. Sorting
 * on those two columns is handed out through TextSortWanted and comes back as SortByTexts with one
 * text per row; the other columns sort here, and both keep persistent indexes on their posts.
 */
#include "app/post_table_model.h"

#include <algorithm>
#include <numeric>

#include "app/shown_text.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "exports/export_text.h"

namespace app {

namespace {

// The texts read back are kept for the rows shown, and a screenful or two besides.
constexpr size_t kHeadsKept = 4096;

}  // namespace

TPostTableModel::TPostTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TPostTableModel::SetRun(const engine::TTallyResult* result,
                             std::shared_ptr<const TRunPosts> posts) {
    beginResetModel();
    result_ = result;
    posts_ = std::move(posts);
    rows_.clear();
    heads_.clear();
    logLabels_.clear();
    // -1 means no column sorted; both SetRun and Clear put it back.
    sortColumn_ = -1;
    // A new run may report one read failure again.
    failedSaid_ = false;
    // One label per checked file, so an entry's File indexes logLabels_.
    if (posts_)
        for (const std::string& label : exports::FileLabels(posts_->Request.CheckedFiles))
            logLabels_.push_back(QString::fromStdString(label));
    endResetModel();
}

void TPostTableModel::Clear() {
    beginResetModel();
    rows_ = {};
    heads_.clear();
    sortColumn_ = -1;
    failedSaid_ = false;
    endResetModel();
}

void TPostTableModel::Append(const std::vector<TPostRow>& rows) {
    // An empty batch returns early, since beginInsertRows needs a last row not below the first.
    if (rows.empty()) return;
    const int first = static_cast<int>(rows_.size());
    // With 10 rows shown and 3 added, rows 10 to 12 are announced before the vector grows.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    endInsertRows();
}

int TPostTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TPostTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TPostTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[] = {"番号", "会議室", "日時",       "ID",  "ハンドル",
                                         "題名", "文字数", "引用文字数", "ログ"};
    if (section < 0 || section >= kColumns) return {};
    return QString::fromUtf8(kNames[section]);
}

const TPostTableModel::THeadTexts* TPostTableModel::HeadOf(uint32_t post) const {
    const auto at = heads_.find(post);
    // Cached texts, including "?" for a failed read, are returned without touching the file.
    if (at != heads_.end()) return &at->second;
    // Without a reader the handle and title columns show empty.
    if (texts_ == nullptr) return nullptr;
    // The cache is emptied whole once full, so a pointer returned here is to be used at once,
    // before the next call.
    if (heads_.size() >= kHeadsKept) heads_.clear();
    try {
        const engine::MesRecord record = texts_->Record(post);
        return &(heads_[post] = {Show(record.Handle), Show(record.Title)});
    } catch (const engine::EFileError& e) {
        if (!failedSaid_) {
            failedSaid_ = true;
            // Said after the view's painting, not inside it.
            QMetaObject::invokeMethod(
                const_cast<TPostTableModel*>(this),
                [model = const_cast<TPostTableModel*>(this), format = e.Format, path = e.Path] {
                    emit model->ReadFailed(format, path);
                },
                Qt::QueuedConnection);
        }
        // The failing post is cached as "?" so that repaints do not read the file again for it.
        return &(heads_[post] = {QStringLiteral("?"), QStringLiteral("?")});
    }
}

QVariant TPostTableModel::data(const QModelIndex& index, int role) const {
    // Rows beyond rows_, or a model without a run, give no data.
    if (!index.isValid() || !posts_ || index.row() >= static_cast<int>(rows_.size())) return {};
    const TPostRow& row = rows_[static_cast<size_t>(index.row())];
    // row.Post indexes the run's post index; the row itself carries the room, minutes and
    // character counts.
    const engine::TIndexedPost& e = posts_->Index.Posts()[row.Post];
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
            case kNumber:
            case kRoom:
            case kChars:
            case kQuoted:
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const QVariant shown = Shown(index.column(), row, e);
    // Titles and handles are written by others; a tooltip would read "<img src=...>" as markup.
    if (role == Qt::ToolTipRole && shown.typeId() == QMetaType::QString)
        return PlainTip(shown.toString());
    return shown;
}

QVariant TPostTableModel::Shown(int column, const TPostRow& row,
                                const engine::TIndexedPost& e) const {
    switch (column) {
        case kNumber:
            // Posts are numbered five digits wide, e.g. 42 shows as "00042".
            return QStringLiteral("%1").arg(e.Number, 5, 10, QLatin1Char('0'));
        case kRoom:
            return static_cast<int>(row.Room);
        case kPosted: {
            int y, mo, d, h, mi;
            // PostedOf(row) is split into its parts and written as yyyy/mm/dd hh:mm, each part
            // zero-padded.
            engine::DecodeDateTime(PostedOf(row), y, mo, d, h, mi);
            return QStringLiteral("%1/%2/%3 %4:%5")
                .arg(y, 4, 10, QLatin1Char('0'))
                .arg(mo, 2, 10, QLatin1Char('0'))
                .arg(d, 2, 10, QLatin1Char('0'))
                .arg(h, 2, 10, QLatin1Char('0'))
                .arg(mi, 2, 10, QLatin1Char('0'));
        }
        case kID:
            // With no result, or a member index outside the result's members, the ID shows empty.
            return result_ != nullptr && e.Member < result_->Members.size()
                       ? Show(result_->Members[e.Member].ID)
                       : QString();
        case kHandle:
        case kTitle: {
            const THeadTexts* head = HeadOf(row.Post);
            if (head == nullptr) return QString();
            return column == kHandle ? head->Handle : head->Title;
        }
        case kChars:
            return row.OwnChars;
        case kQuoted:
            return row.QuotedChars;
        case kLog:
            return e.File < logLabels_.size() ? logLabels_[e.File] : QString();
        default:
            return {};
    }
}

void TPostTableModel::sort(int column, Qt::SortOrder order) {
    if (!posts_ || column < 0 || column >= kColumns) return;
    // Handle and title are not held in the rows, so their sort is asked of whoever can read every
    // text and comes back through SortByTexts; an empty table asks nothing.
    if (column == kHandle || column == kTitle) {
        if (!rows_.empty()) emit TextSortWanted(column, order);
        return;
    }
    const std::vector<engine::TIndexedPost>& entries = posts_->Index.Posts();
    // Columns without a case here fall back to the post's position in the index.
    const auto key = [&](const TPostRow& r) -> int64_t {
        switch (column) {
            case kNumber:
                return entries[r.Post].Number;
            case kRoom:
                return r.Room;
            case kPosted:
                return r.Minutes;
            case kChars:
                return r.OwnChars;
            case kQuoted:
                return r.QuotedChars;
            default:
                return r.Post;
        }
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes such as the selection are noted by post before the rows move, so they can
    // be found again afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> posts;
    for (const QModelIndex& i : before) posts.push_back(rows_[static_cast<size_t>(i.row())].Post);
    // Ties keep reading order.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const TPostRow& a, const TPostRow& b) {
        if (column == kLog) {
            // By the name shown, then in reading order.
            const QString& la = logLabels_[entries[a.Post].File];
            const QString& lb = logLabels_[entries[b.Post].File];
            if (la != lb) return order == Qt::AscendingOrder ? la < lb : lb < la;
            return a.Post < b.Post;
        }
        if (column == kID) {
            // IDs compare as byte strings.
            const std::string& ia = result_->Members[entries[a.Post].Member].ID;
            const std::string& ib = result_->Members[entries[b.Post].Member].ID;
            if (ia != ib) return order == Qt::AscendingOrder ? ia < ib : ib < ia;
            return a.Post < b.Post;
        }
        const int64_t ka = key(a), kb = key(b);
        if (ka != kb) return order == Qt::AscendingOrder ? ka < kb : kb < ka;
        return a.Post < b.Post;
    });
    sortColumn_ = column;
    // The selected row follows its post.
    std::unordered_map<uint32_t, int> at;
    // Maps each post to its new row, e.g. a selected post that moved from row 0 to row 7 gets the
    // index (7, same column).
    for (size_t r = 0; r < rows_.size(); ++r) at[rows_[r].Post] = static_cast<int>(r);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(at[posts[static_cast<size_t>(i)]], before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TPostTableModel::SortByTexts(const std::vector<std::string>& texts, Qt::SortOrder order) {
    // texts must hold one text per current row, in row order; any other size is ignored.
    if (texts.size() != rows_.size()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> posts;
    for (const QModelIndex& i : before) posts.push_back(rows_[static_cast<size_t>(i.row())].Post);
    // Sorted through a permutation so that each text stays with its row: sortedAt[i] is the old
    // row now shown at i.
    std::vector<size_t> sortedAt(rows_.size());
    std::iota(sortedAt.begin(), sortedAt.end(), 0);
    std::stable_sort(sortedAt.begin(), sortedAt.end(), [&](size_t a, size_t b) {
        if (texts[a] != texts[b])
            return order == Qt::AscendingOrder ? texts[a] < texts[b] : texts[b] < texts[a];
        return rows_[a].Post < rows_[b].Post;
    });
    std::vector<TPostRow> sorted;
    sorted.reserve(rows_.size());
    for (size_t i : sortedAt) sorted.push_back(rows_[i]);
    rows_ = std::move(sorted);
    std::unordered_map<uint32_t, int> at;
    // Persistent indexes are remapped as in sort.
    for (size_t r = 0; r < rows_.size(); ++r) at[rows_[r].Post] = static_cast<int>(r);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(at[posts[static_cast<size_t>(i)]], before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace app
