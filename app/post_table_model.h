// TPostTableModel: the 発言 tab's table. Its rows are the listed posts as TPostRow (20 bytes
// each: no widget item, no text per row); a cell's text is made when the view asks for it, the
// handle and the title read back from the log for the rows shown and kept for a while. So a
// listing of millions of posts costs the memory of its rows and stays as quick to scroll as a
// short one.
//
// Sorting by the number, room, date, ID, characters or log needs nothing read; by the handle or
// the title it needs every row's text, which the owner reads back as work of its own
// (TextSortWanted) and hands in with SortByTexts.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/run_posts.h"
#include "engine/tally_result.h"

namespace app {

class TPostTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        kNumber,
        kRoom,
        kPosted,
        kID,
        kHandle,
        kTitle,
        kChars,
        kQuoted,
        kLog,
        kColumns,
    };

    explicit TPostTableModel(QObject* parent = nullptr);

    // A run to list from (null: none); the rows go.
    void SetRun(const engine::TTallyResult* result, std::shared_ptr<const TRunPosts> posts);
    void Clear();
    // Rows found, appended in the order found (a search's hits as they come).
    void Append(const std::vector<TPostRow>& rows);
    const std::vector<TPostRow>& Rows() const { return rows_; }
    const TPostRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

    // Sorts by column; a text column waits for SortByTexts.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The rows sorted by texts (one per row, in the rows' present order).
    void SortByTexts(const std::vector<std::string>& texts, Qt::SortOrder order);
    // The column and order the rows stand sorted by; -1 for the order found.
    int SortColumn() const { return sortColumn_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How a row's post is read back for its handle and title (the window's thread's reader).
    void SetTexts(TPostTexts* texts) { texts_ = texts; }

signals:
    void TextSortWanted(int column, Qt::SortOrder order);
    // A post could not be read back (its log changed or is gone): said once per listing.
    void ReadFailed(std::string cp932Format, std::string path);

private:
    struct THeadTexts {
        QString Handle, Title;
    };
    const THeadTexts* HeadOf(uint32_t post) const;
    // A cell's value as the table shows it.
    QVariant Shown(int column, const TPostRow& row, const engine::TIndexedPost& e) const;

    const engine::TTallyResult* result_ = nullptr;
    std::shared_ptr<const TRunPosts> posts_;
    std::vector<QString> logLabels_;
    std::vector<TPostRow> rows_;
    int sortColumn_ = -1;
    TPostTexts* texts_ = nullptr;
    mutable std::unordered_map<uint32_t, THeadTexts> heads_;
    mutable bool failedSaid_ = false;
};

}  // namespace app
