#include "found_file_model.h"

#include <iterator>

#include "qt_text.h"

namespace quelstor::gui {

FoundFileModel::FoundFileModel(QStringList headers, QObject* parent)
    : GridModel(parent), headers_(std::move(headers)) {}

int FoundFileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FoundFileModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant FoundFileModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  if (role == Qt::DisplayRole && index.column() > 0)
    return Q(rows_[static_cast<size_t>(index.row())].Field(index.column()));
  return {};
}

QVariant FoundFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
    return headers_[section];
  return GridModel::headerData(section, orientation, role);
}

bool FoundFileModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
    return false;
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

void FoundFileModel::Clear() {
  beginResetModel();
  rows_.clear();
  pending_.clear();
  endResetModel();
}

void FoundFileModel::AppendRows(std::vector<TFoundFile> rows) {
  if (rows.empty()) return;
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
  rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()),
               std::make_move_iterator(pending_.end()));
  pending_.clear();
  endResetModel();
}

}  // namespace quelstor::gui
