/*
 * Presents the registry rows as a table with check boxes and replaceable column titles. A tick
 * made in a view arrives through setData and goes on to SetChecked, which changes the check mark
 * and the status together. Sorting has two separate halves: ClickSortState only records column and
 * direction, and Sort only reorders the rows, so a header click needs both.
 */
#include "index_db_model.h"

#include "core/registry.h"
#include "grid_columns.h"
#include "qt_text.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

IndexDbModel::IndexDbModel(const UiText& texts, QObject* parent)
    : GridModel(parent), texts_(texts), headers_(HeadersOf(IndexDbColumns())) {}

int IndexDbModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int IndexDbModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant IndexDbModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const TDatabaseEntry& row = rows_[static_cast<size_t>(index.row())];
  if (index.column() == 0) {
    if (role == Qt::CheckStateRole) return row.Checked ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  // Column 0 is the check box, so the fields are shifted by one: column 1 shows field 0.
  if (role == Qt::DisplayRole) return Q(row.Field(index.column() - 1));
  return {};
}

bool IndexDbModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != 0 || role != Qt::CheckStateRole)
    return false;
  SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

Qt::ItemFlags IndexDbModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = GridModel::flags(index);
  // Without this flag the standard item delegate would draw the box but ignore clicks on it.
  if (index.isValid() && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant IndexDbModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
    return headers_[section];
  // Whatever has no title in headers_, such as the row numbers, gets the default of the base
  // class.
  return GridModel::headerData(section, orientation, role);
}

bool IndexDbModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
    return false;
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

void IndexDbModel::SetRows(std::vector<TDatabaseEntry> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void IndexDbModel::AppendRow(TDatabaseEntry row) {
  // Taken before the push, when the old size is the number of the new row.
  const int at = static_cast<int>(rows_.size());
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

void IndexDbModel::RemoveRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void IndexDbModel::SetChecked(int row, bool checked) {
  UpdateRow(row, [&](TDatabaseEntry& e) {
    e.Checked = checked;
    // A tick replaces the status with the queued text, and removing it wipes whatever status the
    // row had.
    if (checked)
      SetStatus(e, status_code::kQueued, texts_);
    else
      e.Status.clear();
  });
}

void IndexDbModel::EmitRowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// Descending swaps the compared rows instead of reversing the sorted list. Rows that compare equal
// therefore keep their current order in both directions: equal rows A, B stay A, B, where a
// reversal would give B, A.
void IndexDbModel::Sort(int column, Qt::SortOrder order) {
  if (order == Qt::AscendingOrder)
    StableSortRows(rows_, [column](const TDatabaseEntry& a, const TDatabaseEntry& b) {
      return CompareDatabaseEntries(a, b, column) < 0;
    });
  else
    StableSortRows(rows_, [column](const TDatabaseEntry& a, const TDatabaseEntry& b) {
      return CompareDatabaseEntries(b, a, column) < 0;
    });
}

// With column 5 current, a click on 3 gives 3 ascending, a second click 3 descending, and a click
// on 5 then gives 5 ascending, whatever its direction was before.
void IndexDbModel::ClickSortState(int column) {
  if (column == sort_column_) {
    sort_order_ = sort_order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  } else {
    sort_column_ = column;
    sort_order_ = Qt::AscendingOrder;
  }
}

}  // namespace quelstor::gui
