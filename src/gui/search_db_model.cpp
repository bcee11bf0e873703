/*
 * Holds the table of databases to search, with a check box in column 0 and text in the others. A
 * tick from the view comes through setData, ticks from code through SetChecked, SetAllChecked or
 * InvertChecks; all of them end in ApplyCheck, so tick and status stay in step. ApplyCheck itself
 * sends no signal: the method that calls it tells the views.
 */
#include "search_db_model.h"

#include "core/database_entry.h"
#include "grid_columns.h"
#include "qt_text.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

SearchDbModel::SearchDbModel(const UiText& texts, QObject* parent)
    : GridModel(parent), texts_(texts), headers_(HeadersOf(SearchDbColumns())) {}

int SearchDbModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children; any other answer would make the table
  // look like a tree.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchDbModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

const std::string& SearchDbModel::Field(const TSearchDatabaseRow& r, int column) {
  switch (column) {
    case 1:
      return r.Status;
    case 2:
      return r.NameDatabase;
    case 3:
      return r.Items;
    case 4:
      return r.RealName;
    case 5:
      return r.TotalItems;
    // Serves column 6. The result refers into the row, so it must be used before the rows change.
    default:
      return r.TypeStatus;
  }
}

QVariant SearchDbModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const TSearchDatabaseRow& row = rows_[static_cast<size_t>(index.row())];
  if (index.column() == 0) {
    if (role == Qt::CheckStateRole) return row.Checked ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::DisplayRole) return Q(Field(row, index.column()));
  return {};
}

bool SearchDbModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != 0 || role != Qt::CheckStateRole)
    return false;
  // Anything but a full tick, a partial one included, counts as unticked.
  SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

Qt::ItemFlags SearchDbModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = GridModel::flags(index);
  // Without this flag a click on the box would not reach setData.
  if (index.isValid() && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant SearchDbModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
    return headers_[section];
  return GridModel::headerData(section, orientation, role);
}

bool SearchDbModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
    return false;
  headers_[section] = value.toString();
  // Views go on showing the old caption until they get this signal.
  emit headerDataChanged(orientation, section, section);
  return true;
}

void SearchDbModel::SetRows(std::vector<TSearchDatabaseRow> rows) {
  // The reset brackets the swap, so views drop their indexes, and with them the selection, before
  // they read the new rows.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void SearchDbModel::ApplyCheck(TSearchDatabaseRow& r, bool checked) const {
  r.Checked = checked;
  // Ticking a row that is already ticked queues it again, whatever status it had.
  if (checked) {
    r.TypeStatus = std::string(status_code::kQueued);
    r.Status = texts_.Text(StatusKey(status_code::kQueued));
  } else {
    r.Status.clear();
  }
}

void SearchDbModel::SetChecked(int row, bool checked) {
  // The row must exist: UpdateRow reads it with at(), which throws for a number out of range.
  UpdateRow(row, [&](TSearchDatabaseRow& r) { ApplyCheck(r, checked); });
}

void SearchDbModel::SetAllChecked(bool checked) {
  // With no rows the last index would be row -1, which is no valid index to announce.
  if (rows_.empty()) return;
  for (auto& r : rows_) ApplyCheck(r, checked);
  emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void SearchDbModel::InvertChecks() {
  if (rows_.empty()) return;
  for (auto& r : rows_) ApplyCheck(r, !r.Checked);
  // One signal spans the whole table instead of one per row. Ticks on, off, on become off, on,
  // off, and the two kinds of change travel together.
  emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

}  // namespace quelstor::gui
