#include "found_file_model.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "core/database_entry.h"
#include "qt_text.h"
#include "results_icons.h"
#include "search/results_list.h"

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
  if (role == Qt::DecorationRole && index.column() == 0 && icons_)
    return icons_->ForRow(rows_[static_cast<size_t>(index.row())]);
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

namespace {

// Sort keys made once per row, so the sort compares numbers held side by side instead of reaching
// into a million scattered rows. Text columns: the first 8 bytes folded as CompareTextA folds them,
// packed big-endian and padded with zero bytes; unequal keys order two rows exactly as CompareTextA
// would (a shorter text's padding sorts before any byte), equal keys leave the decision to it. Number
// columns: the value CompareFoundFiles compares. Two words per row, as names often share their first
// eight bytes ("IMG_2019...", "file-...").
struct SortKey {
  uint64_t high = 0, low = 0;
  auto operator<=>(const SortKey&) const = default;
};

uint64_t TextPrefixWord(const std::string& text, size_t from) {
  uint64_t word = 0;
  for (size_t i = from; i < from + 8; ++i) {
    unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    word = (word << 8) | c;
  }
  return word;
}

// Puts rows[order[i]] at position i for every i, moving each row once (no second row buffer).
void ApplyOrder(std::vector<TFoundFile>& rows, std::vector<int> order) {
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] < 0 || static_cast<size_t>(order[start]) == start) continue;
    TFoundFile held = std::move(rows[start]);
    size_t at = start;
    for (;;) {
      const auto from = static_cast<size_t>(order[at]);
      order[at] = -1;
      if (from == start) break;
      rows[at] = std::move(rows[from]);
      at = from;
    }
    rows[at] = std::move(held);
  }
}

const std::string& TextOf(const TFoundFile& f, int column) {
  return column == 3 ? f.ExtensionKey : f.Field(column);
}

}  // namespace

std::vector<int> FoundFileModel::SortBy(int column, bool descending) {
  if (column < 1 || column > 6 || rows_.size() < 2) return {};  // other columns leave rows level
  const bool number = column == 4 || column == 5;
  std::vector<SortKey> keys(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) {
    const TFoundFile& f = rows_[i];
    if (number) {
      // Flipped to an unsigned order that keeps negative values first.
      keys[i].high = static_cast<uint64_t>(ParseInt64(column == 4 ? f.SizeBytes : f.ModifiedSeconds)) ^
                     (uint64_t{1} << 63);
    } else {
      keys[i] = {TextPrefixWord(TextOf(f, column), 0), TextPrefixWord(TextOf(f, column), 8)};
    }
  }
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const SortKey& ka = keys[static_cast<size_t>(a)];
    const SortKey& kb = keys[static_cast<size_t>(b)];
    int c = ka < kb ? -1 : ka > kb ? 1 : 0;
    if (c == 0 && !number)
      c = CompareFoundFiles(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)], column);
    return descending ? c > 0 : c < 0;
  });
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> new_row(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) new_row[static_cast<size_t>(order[i])] = static_cast<int>(i);
  ApplyOrder(rows_, std::move(order));
  const QModelIndexList old_list = persistentIndexList();
  QModelIndexList new_list;
  new_list.reserve(old_list.size());
  for (const QModelIndex& i : old_list) new_list << index(new_row[static_cast<size_t>(i.row())], i.column());
  changePersistentIndexList(old_list, new_list);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return new_row;
}

}  // namespace quelstor::gui
