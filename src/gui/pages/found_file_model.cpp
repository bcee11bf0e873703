#include "pages/found_file_model.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <numeric>

#include "core/database_entry.h"
#include "kit/file_url.h"
#include "kit/qt_text.h"
#include "kit/results_icons.h"
#include "search/results_list.h"
#include "search/stored_path.h"

namespace quelstor::gui {

FoundFileModel::FoundFileModel(QStringList headers, QObject* parent)
    : GridModel(std::move(headers), CheckColumn::kNone, parent) {}

// The shown rows: while rows are being removed, stored rows outlive their place in the order.
int FoundFileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

Qt::ItemFlags FoundFileModel::flags(const QModelIndex& index) const {
  const Qt::ItemFlags f = GridModel::flags(index);
  return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
}

QStringList FoundFileModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* FoundFileModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<int> shown;
  for (const QModelIndex& i : indexes)
    if (i.isValid() && i.row() < rowCount()) shown.push_back(i.row());
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  if (shown.empty()) return nullptr;
  QList<QUrl> urls;
  QStringList lines;
  for (const int r : shown) {
    const TFoundFile& f = rows_[order_[static_cast<size_t>(r)]];
    const std::string stored = f.Folder + f.Name;
    const ResolvedPath found = ResolveStoredPath(stored);
    const std::string& path = found.outcome == StoredPathOutcome::kFound ? found.path : stored;
    if (found.outcome == StoredPathOutcome::kFound) urls << FileUrlOfBytes(path);
    lines << QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  }
  auto* mime = new QMimeData;
  if (!urls.isEmpty()) mime->setUrls(urls);
  mime->setText(lines.join('\n'));
  return mime;
}

QVariant FoundFileModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::DecorationRole && index.column() == 0 && icons_ &&
      checkIndex(index, CheckIndexOption::IndexIsValid))
    return icons_->ForRow(rows_[order_[static_cast<size_t>(index.row())]]);
  return GridModel::data(index, role);
}

QString FoundFileModel::CellText(int row, int column) const {
  return Q(rows_[order_[static_cast<size_t>(row)]].Field(column));
}

void FoundFileModel::RowsReplaced() {
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), uint32_t{0});
  keys_.Prepare(rows_);
  size_sums_.clear();
}

// New rows are shown below the others, in the order they came.
void FoundFileModel::RowsAppended(size_t first) {
  order_.reserve(rows_.size());
  for (size_t i = first; i < rows_.size(); ++i) order_.push_back(static_cast<uint32_t>(i));
  keys_.Prepare(rows_);  // once per search: what every column sorts by, read in one pass
  size_sums_.clear();
}

void FoundFileModel::Clear() {
  beginResetModel();
  rows_.clear();
  pending_.clear();
  RowsReplaced();
  endResetModel();
}

void FoundFileModel::RemoveShownRows(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [this](int r) { return r < 0 || r >= static_cast<int>(order_.size()); }),
             rows.end());
  if (rows.empty()) return;
  // From the bottom up, one notice per run of neighbouring rows.
  size_sums_.clear();
  for (size_t end = rows.size(); end > 0;) {
    size_t begin = end - 1;
    while (begin > 0 && rows[begin - 1] == rows[begin] - 1) --begin;
    const int first = rows[begin], last = rows[end - 1];
    beginRemoveRows({}, first, last);
    order_.erase(order_.begin() + first, order_.begin() + last + 1);
    size_sums_.clear();
    endRemoveRows();
    end = begin;
  }
  // The stored rows no longer shown go; the rest keep their stored order (the base of a stable sort).
  std::vector<uint8_t> kept(rows_.size(), 0);
  for (const uint32_t i : order_) kept[i] = 1;
  std::vector<uint32_t> new_index(rows_.size(), 0);
  std::vector<TFoundFile> remaining;
  remaining.reserve(order_.size());
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!kept[i]) continue;
    new_index[i] = static_cast<uint32_t>(remaining.size());
    remaining.push_back(std::move(rows_[i]));
  }
  rows_ = std::move(remaining);
  for (uint32_t& i : order_) i = new_index[i];
  keys_.Prepare(rows_);
  size_sums_.clear();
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
  RowsAppended(static_cast<size_t>(first));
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
  const size_t first = rows_.size();
  MoveBehind(rows_, pending_);
  RowsAppended(first);
  endResetModel();
}

namespace {

// The rows of a selection as sorted, disjoint [first, last] runs.
std::vector<std::pair<int, int>> RowRuns(const QItemSelection& selection) {
  std::vector<std::pair<int, int>> runs;
  runs.reserve(static_cast<size_t>(selection.size()));
  for (const QItemSelectionRange& range : selection)
    if (range.isValid()) runs.emplace_back(range.top(), range.bottom());
  std::sort(runs.begin(), runs.end());
  size_t kept = 0;
  for (const auto& run : runs) {
    if (kept > 0 && run.first <= runs[kept - 1].second + 1) {
      runs[kept - 1].second = std::max(runs[kept - 1].second, run.second);
    } else {
      runs[kept++] = run;
    }
  }
  runs.resize(kept);
  return runs;
}

}  // namespace

void FoundFileModel::SortBy(int column, bool descending, QItemSelectionModel* keep) {
  if (column < 1 || column > 6 || rows_.size() < 2) return;  // other columns leave rows level
  keys_.Ranks(rows_, column);                                // made before anything is taken apart

  // The selected rows, marked by where they are stored, and the selection model emptied quietly.
  std::vector<uint8_t> chosen;
  if (keep != nullptr && keep->hasSelection()) {
    chosen.assign(rows_.size(), 0);
    for (const auto& [first, last] : RowRuns(keep->selection()))
      for (int r = first; r <= last; ++r) chosen[order_[static_cast<size_t>(r)]] = 1;
    const QSignalBlocker quiet(keep);
    keep->clearSelection();
  }

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList old_list = persistentIndexList();
  std::vector<uint32_t> before;
  if (!old_list.isEmpty()) before = order_;
  keys_.Sort(rows_, column, descending, order_);
  size_sums_.clear();
  if (!old_list.isEmpty()) {
    std::vector<uint32_t> shown_at(rows_.size());
    for (size_t r = 0; r < order_.size(); ++r) shown_at[order_[r]] = static_cast<uint32_t>(r);
    QModelIndexList new_list;
    new_list.reserve(old_list.size());
    for (const QModelIndex& i : old_list)
      new_list << index(static_cast<int>(shown_at[before[static_cast<size_t>(i.row())]]), i.column());
    changePersistentIndexList(old_list, new_list);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

  if (chosen.empty()) return;
  QItemSelection runs;
  const int last_column = columnCount() - 1;
  for (size_t r = 0; r < order_.size();) {
    if (!chosen[order_[r]]) {
      ++r;
      continue;
    }
    const size_t first = r;
    while (r < order_.size() && chosen[order_[r]]) ++r;
    runs.append(
        QItemSelectionRange(index(static_cast<int>(first), 0), index(static_cast<int>(r - 1), last_column)));
  }
  const QSignalBlocker quiet(keep);
  keep->select(runs, QItemSelectionModel::ClearAndSelect);
  // Settles the runs as the selection proper, so that a later Ctrl+Shift extension adds to them
  // instead of replacing them.
  keep->select(QItemSelection(), QItemSelectionModel::Select);
}

FoundFileModel::SelectionSums FoundFileModel::SumSelection(const QItemSelection& selection) const {
  SelectionSums sums;
  const std::vector<std::pair<int, int>> runs = RowRuns(selection);
  if (runs.empty()) return sums;
  if (size_sums_.size() != order_.size() + 1) {
    const std::vector<int64_t>& sizes = keys_.Sizes(rows_);
    size_sums_.assign(order_.size() + 1, 0);
    for (size_t r = 0; r < order_.size(); ++r)
      size_sums_[r + 1] = size_sums_[r] + static_cast<uint64_t>(sizes[order_[r]]);
  }
  const int shown = static_cast<int>(order_.size());
  for (auto [first, last] : runs) {
    last = std::min(last, shown - 1);
    if (first < 0 || first > last) continue;
    sums.rows += last - first + 1;
    sums.size_bytes += size_sums_[static_cast<size_t>(last) + 1] - size_sums_[static_cast<size_t>(first)];
  }
  return sums;
}

}  // namespace quelstor::gui
