/*
 * Registry entries kept in one vector are served to the grid as cell texts, tooltips and colours,
 * and each change to them is announced to the views. The working status of an indexing run is laid
 * over one row by its number when the cell is read, so that number has to be kept right when rows
 * are removed or replaced. Sorting takes two steps: ClickSortState settles column and direction,
 * then the caller passes them to Sort.
 */
#include "pages/index_db_model.h"

#include <QBrush>
#include <QStringList>

#include "core/registry.h"
#include "core/unix_time.h"
#include "indexing/schedule_validity.h"
#include "kit/grid_columns.h"
#include "kit/qt_text.h"
#include "pages/disk_presence.h"
#include "shell/table_words.h"

namespace quelstor::gui {

IndexDbModel::IndexDbModel(const TableWords& words, QObject* parent)
    : GridModel(HeadersOf(IndexDbColumns()), CheckColumn::kFirst, parent),
      words_(words),
      texts_(words.texts()) {}

int IndexDbModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant IndexDbModel::data(const QModelIndex& index, int role) const {
  QVariant value = GridModel::data(index, role);
  // Guards the access to rows_ below: an index that is not a valid cell of this model gets only
  // the base class's answer.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return value;
  const TDatabaseEntry& row = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::ForegroundRole && presence_ && presence_->Absent(row.RealName))
    return QVariant::fromValue(AbsentDiskBrush());
  if (role != Qt::ToolTipRole) return value;
  // The tooltip is built from up to three parts, the cell's own, the disk's and the schedule's,
  // with a blank line between them. When all are empty the base value goes back unchanged.
  QStringList parts;
  if (!value.toString().isEmpty()) parts << value.toString();
  if (presence_) {
    const QString disk = presence_->Note(row.RealName);
    if (!disk.isEmpty()) parts << disk;
  }
  const std::string note = StoredScheduleNote(row, NowUnixSeconds());
  if (!note.empty()) parts << Q(note);
  return parts.isEmpty() ? value : QVariant(parts.join(QStringLiteral("\n\n")));
}

// Column 0 is the check box, so grid column 2 reads field 1. In the working row, column 2 shows
// the word for the run's code and column 23 the code itself.
QString IndexDbModel::CellText(int row, int column) const {
  constexpr int kStatusColumn = 2, kTypeStatusColumn = 23;
  if (row == working_row_) {
    if (column == kStatusColumn) return Q(texts_.Text(StatusKey(working_status_)));
    if (column == kTypeStatusColumn) return Q(working_status_);
  }
  return Q(rows_[static_cast<size_t>(row)].Field(column - 1));
}

void IndexDbModel::SetWorkingRow(int row, std::string_view type_status) {
  if (row == working_row_ && type_status == working_status_) return;
  const int before = working_row_;
  working_row_ = row;
  working_status_ = type_status;
  // Both rows are repainted after the members have changed, so the old row reads its own status
  // again and the new one reads the run's.
  RowChanged(before);
  RowChanged(row);
}

void IndexDbModel::ClearWorkingRow() {
  const int before = working_row_;
  working_row_ = -1;
  RowChanged(before);
}

void IndexDbModel::SetRows(std::vector<TDatabaseEntry> rows) {
  beginResetModel();
  // The old row number would point at an unrelated entry in the new list.
  working_row_ = -1;
  rows_ = std::move(rows);
  endResetModel();
}

void IndexDbModel::AppendRow(TDatabaseEntry row) {
  const int at = static_cast<int>(rows_.size());
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

void IndexDbModel::RemoveRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // The working row is a plain number and has to follow the shift: with row 5 working, removing
  // row 3 makes it 4, and removing row 5 itself leaves none (-1).
  if (row == working_row_) working_row_ = -1;
  if (row < working_row_) --working_row_;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void IndexDbModel::SetChecked(int row, bool checked) {
  UpdateRow(row, [&](TDatabaseEntry& e) {
    e.Checked = checked;
    if (checked)
      SetStatus(e, status_code::kQueued, words_);
    else
      e.Status.clear();
  });
}

void IndexDbModel::Sort(int column, Qt::SortOrder order) {
  if (order == Qt::AscendingOrder)
    StableSortRows(rows_, [column](const TDatabaseEntry& a, const TDatabaseEntry& b) {
      return CompareDatabaseEntries(a, b, column) < 0;
    });
  else
    StableSortRows(rows_, [column](const TDatabaseEntry& a, const TDatabaseEntry& b) {
      // Descending swaps the arguments instead of reversing the sorted list: equal rows compare as
      // 0 both ways, so the stable sort leaves them in their order.
      return CompareDatabaseEntries(b, a, column) < 0;
    });
}

// Only the state changes here, no row moves. Starting from column 2 ascending, a click on 2 gives
// 2 descending, and a click on 5 after that gives 5 ascending.
void IndexDbModel::ClickSortState(int column) {
  if (column == sort_column_) {
    sort_order_ = sort_order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  } else {
    sort_column_ = column;
    sort_order_ = Qt::AscendingOrder;
  }
}

}  // namespace quelstor::gui
