/*
 * Holds the databases offered for searching and serves them to a grid as cell text, colour and
 * tooltip. Reads pass through data(), where the base model answers first and the disk state is
 * laid over its answer. Every tick, from one row or from all, ends in ApplyCheck, so mark and
 * status change together. SetRows replaces the whole list inside a model reset.
 */
#include "pages/search_db_model.h"

#include <QBrush>
#include <algorithm>
#include <map>

#include "core/database_entry.h"
#include "kit/grid_columns.h"
#include "kit/qt_text.h"
#include "pages/disk_presence.h"
#include "shell/table_words.h"

namespace quelstor::gui {

SearchDbModel::SearchDbModel(const TableWords& words, QObject* parent)
    : GridModel(HeadersOf(SearchDbColumns()), CheckColumn::kFirst, parent),
      words_(words),
      texts_(words.texts()) {}

// The list is flat: a valid parent is a row, and rows have no children.
int SearchDbModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SearchDbModel::data(const QModelIndex& index, int role) const {
  QVariant value = GridModel::data(index, role);
  // The index must be checked before its row is used, since rows_ is read below without a bounds
  // check.
  if (!presence_ || !checkIndex(index, CheckIndexOption::IndexIsValid)) return value;
  const std::string& real_name = rows_[static_cast<size_t>(index.row())].RealName;
  if (role == Qt::ForegroundRole && presence_->Absent(real_name))
    return QVariant::fromValue(AbsentDiskBrush());
  if (role != Qt::ToolTipRole) return value;
  const QString disk = presence_->Note(real_name);
  if (disk.isEmpty()) return value;
  const QString text = value.toString();
  return text.isEmpty() ? disk : text + QStringLiteral("\n\n") + disk;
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
    default:
      return r.TypeStatus;
  }
}

QString SearchDbModel::CellText(int row, int column) const {
  return Q(Field(rows_[static_cast<size_t>(row)], column));
}

void SearchDbModel::SetRows(std::vector<TSearchDatabaseRow> rows) {
  // The grid is rebuilt whenever the registry is read or written, by this window or by any other
  // process: the user's choice of databases must survive that, so it is carried over by RealName.
  std::map<std::string, const TSearchDatabaseRow*> had;
  // The map points into rows_, so rows_ must stay untouched until the loop below has finished.
  // With a repeated RealName the first row wins, as emplace keeps the existing entry.
  for (const auto& r : rows_)
    if (!r.RealName.empty()) had.emplace(r.RealName, &r);
  for (auto& r : rows) {
    const auto it = had.find(r.RealName);
    if (r.RealName.empty() || it == had.end()) continue;
    r.Checked = it->second->Checked;
    r.Status = it->second->Status;
    r.TypeStatus = it->second->TypeStatus;
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void SearchDbModel::ApplyCheck(TSearchDatabaseRow& r, bool checked) const {
  r.Checked = checked;
  if (checked) {
    // Ticking an already ticked row also sets it back to queued, replacing whatever status it had.
    r.TypeStatus = std::string(status_code::kQueued);
    r.Status = texts_.Text(StatusKey(status_code::kQueued));
  } else {
    r.Status.clear();
  }
}

void SearchDbModel::SetChecked(int row, bool checked) {
  UpdateRow(row, [&](TSearchDatabaseRow& r) { ApplyCheck(r, checked); });
}

void SearchDbModel::SetAllChecked(bool checked) {
  if (rows_.empty()) return;
  // Rows are changed directly rather than through SetChecked, so views get one notification
  // instead of one per row.
  for (auto& r : rows_) ApplyCheck(r, checked);
  RowsChanged();
}

void SearchDbModel::InvertChecks() {
  if (rows_.empty()) return;
  for (auto& r : rows_) ApplyCheck(r, !r.Checked);
  RowsChanged();
}

bool SearchDbModel::AnyChecked() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const TSearchDatabaseRow& r) { return r.Checked; });
}

}  // namespace quelstor::gui
