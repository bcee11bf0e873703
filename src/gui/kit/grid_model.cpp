/*
 * Answers the views' questions about a flat table: captions are kept here, while cell texts and
 * check states are asked of the subclass through CellText, RowChecked and SetRowChecked. Column 0
 * is answered apart from the rest, with a check state or nothing. After a change of records
 * RowChanged or RowsChanged makes the views read the cells again; a sort runs
 * MovePersistentIndexes between its two layout signals.
 */
#include "kit/grid_model.h"

namespace quelstor::gui {

GridModel::GridModel(QStringList headers, CheckColumn check, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), check_(check) {}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  if (index.column() == 0) {
    if (check_ == CheckColumn::kFirst && role == Qt::CheckStateRole)
      return RowChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
  // Long names and folders are cut by their column: the whole text is a tooltip away (the grids'
  // delegate shows it only where the column cuts the text, kit/grid_columns.h).
  if (role == Qt::ToolTipRole) {
    const QString text = CellText(index.row(), index.column());
    if (!text.isEmpty()) return text;
  }
  return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (check_ != CheckColumn::kFirst || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
      index.column() != 0 || role != Qt::CheckStateRole)
    return false;
  // A partially checked value counts as unchecked. No dataChanged is emitted here, so telling the
  // views is left to SetRowChecked.
  SetRowChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Without this flag the standard delegate ignores clicks on the box.
  if (check_ == CheckColumn::kFirst && index.isValid() && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
    return headers_[section];
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool GridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
    return false;
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

void GridModel::RowChanged(int row) {
  if (row < 0 || row >= rowCount()) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void GridModel::RowsChanged() {
  // An empty table has no cell to name as a corner of the changed range.
  if (rowCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Example: rows C, A, B sorted to A, B, C give new_position {2, 0, 1}, so an index on row 0 (C)
// moves to row 2 in its own column. Needs one entry per row.
void GridModel::MovePersistentIndexes(const std::vector<int>& new_position) {
  const QModelIndexList old_list = persistentIndexList();
  QModelIndexList new_list;
  new_list.reserve(old_list.size());
  for (const QModelIndex& i : old_list)
    new_list << index(new_position[static_cast<size_t>(i.row())], i.column());
  changePersistentIndexList(old_list, new_list);
}

}  // namespace quelstor::gui
