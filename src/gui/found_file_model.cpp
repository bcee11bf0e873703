/*
 * Holds the rows of a file grid and tells the views of changes by row insertion, reset or layout
 * change. In the update state both append methods divert to pending_, which the views do not see
 * because rowCount and CellText read only rows_. EndUpdate then joins the two in one reset.
 */
#include "found_file_model.h"

#include <algorithm>
#include <iterator>

#include "core/database_entry.h"
#include "qt_text.h"
#include "results_icons.h"
#include "search/results_list.h"

namespace quelstor::gui {

FoundFileModel::FoundFileModel(QStringList headers, QObject* parent)
    : GridModel(std::move(headers), CheckColumn::kNone, parent) {}

int FoundFileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FoundFileModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::DecorationRole && index.column() == 0 && icons_ &&
      checkIndex(index, CheckIndexOption::IndexIsValid))
    return icons_->ForRow(rows_[static_cast<size_t>(index.row())]);
  return GridModel::data(index, role);
}

QString FoundFileModel::CellText(int row, int column) const {
  return Q(rows_[static_cast<size_t>(row)].Field(column));
}

// The update state is left as it is, so a fill under way goes on collecting into the emptied
// buffer.
void FoundFileModel::Clear() {
  beginResetModel();
  rows_.clear();
  pending_.clear();
  endResetModel();
}

// Moves `from` behind `to`; an empty `to` takes the whole buffer without moving a row.
static void MoveBehind(std::vector<TFoundFile>& to, std::vector<TFoundFile>& from) {
  if (to.empty()) {
    to.swap(from);
  } else {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  }
  from.clear();
}

void FoundFileModel::AppendRows(std::vector<TFoundFile> rows) {
  // An empty batch would give beginInsertRows a last row that lies before the first.
  if (rows.empty()) return;
  if (updating_) {
    MoveBehind(pending_, rows);
    return;
  }
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  endInsertRows();
}

void FoundFileModel::BeginUpdate() {
  updating_ = true;
}

void FoundFileModel::AppendRow(TFoundFile row) {
  if (updating_) {
    pending_.push_back(std::move(row));
    return;
  }
  std::vector<TFoundFile> one;
  one.push_back(std::move(row));
  AppendRows(std::move(one));
}

void FoundFileModel::EndUpdate() {
  if (!updating_) return;
  updating_ = false;
  beginResetModel();
  MoveBehind(rows_, pending_);
  endResetModel();
}

// Only rows_ is sorted; rows still pending are later put behind it by EndUpdate in the order they
// came.
std::vector<int> FoundFileModel::SortBy(int column, bool descending) {
  if (column < 1 || column > 6 || rows_.size() < 2) return {};  // other columns leave rows level
  std::vector<size_t> order = FoundFilesOrder(rows_, column, descending);
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> new_row(rows_.size());
  // Turns "which old row comes here" into "where did this old row go": order {2, 0, 1} gives
  // new_row {1, 2, 0}. It has to be done before `order` is moved away below.
  for (size_t i = 0; i < order.size(); ++i) new_row[order[i]] = static_cast<int>(i);
  ApplyFoundFilesOrder(rows_, std::move(order));
  // Has to happen between the two layout signals, so that selection and focus are on their rows
  // again when the views refresh.
  MovePersistentIndexes(new_row);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return new_row;
}

}  // namespace quelstor::gui
