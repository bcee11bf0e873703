#include "pages/found_file_model.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <numeric>

#include "core/database_entry.h"
#include "kit/file_url.h"
#include "kit/qt_text.h"
#include "kit/results_icons.h"
#include "search/results_list.h"
#include "search/stored_path.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

namespace {

// The texts of a model whose window gave it none.
const ShownText& BuiltInWords() {
  static const UiText texts;
  static const TableWords words{texts};
  return words;
}

}  // namespace

// The making of column ranks on the pool's thread. The thread keeps the rows it reads alive itself;
// the model it reports to is held under the mutex, which the model clears before it goes or moves on
// to other rows, so a report is posted to a living model or not at all (and a posted report of a
// model that is gone is dropped with it).
struct FoundFileModel::RankWork {
  std::mutex mutex;
  FoundFileModel* model = nullptr;
  uint64_t generation = 0;
  std::atomic<bool> cancel{false};
  std::atomic<int> wanted{0};  // a column a waiting sort needs: made next
};

FoundFileModel::FoundFileModel(QStringList headers, QObject* parent)
    : GridModel(std::move(headers), CheckColumn::kNone, parent),
      rows_(std::make_shared<FoundRows>()),
      words_(&BuiltInWords()) {
  pool_.setMaxThreadCount(1);
}

FoundFileModel::~FoundFileModel() {
  StopRanks();
}

void FoundFileModel::SetWords(const ShownText* words) {
  words_ = words != nullptr ? words : &BuiltInWords();
}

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
    const size_t at = order_[static_cast<size_t>(r)];
    const std::string stored = std::string(rows_->Folder(at)).append(rows_->Name(at));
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
      checkIndex(index, CheckIndexOption::IndexIsValid)) {
    const size_t at = order_[static_cast<size_t>(index.row())];
    TFoundFile row;  // what the icon is chosen by: the type letter and the name
    row.TypeFile.assign(1, rows_->Type(at));
    row.Name = rows_->Name(at);
    return icons_->ForRow(row);
  }
  return GridModel::data(index, role);
}

// A cell's text is made when the view asks for it: only the rows in sight are ever worded.
QString FoundFileModel::CellText(int row, int column) const {
  const size_t at = order_[static_cast<size_t>(row)];
  switch (column) {
    case 1:
      return Q(rows_->Name(at));
    case 2:
      return Q(rows_->Folder(at));
    case 6:
      return Q(rows_->Database(at));
    default:
      return Q(rows_->Field(at, column, *words_));
  }
}

size_t FoundFileModel::HeldBytes() const {
  size_t bytes =
      rows_->HeldBytes() + order_.capacity() * sizeof(uint32_t) + size_sums_.capacity() * sizeof(uint64_t);
  for (const auto& r : ranks_) bytes += r.capacity() * sizeof(uint32_t);
  return bytes;
}

void FoundFileModel::StopRanks() {
  if (work_) {
    const std::lock_guard lock(work_->mutex);
    work_->model = nullptr;
    work_->cancel = true;
  }
  work_.reset();
  pending_sort_.column = 0;
}

// After the rows changed: every rank is forgotten, and for many rows the ranks of every column are
// made at once on the pool's thread, while the user looks at the rows.
void FoundFileModel::RowsChanged() {
  StopRanks();
  for (auto& r : ranks_) std::vector<uint32_t>().swap(r);
  ranks_made_.fill(false);
  std::vector<uint64_t>().swap(size_sums_);
}

void FoundFileModel::StartRanks() {
  if (rows_->size() < 2 || rows_->size() < background_from_) return;
  static uint64_t generations = 0;
  work_ = std::make_shared<RankWork>();
  work_->model = this;
  work_->generation = ++generations;
  std::vector<int> columns;
  for (int c : {4, 5, 6, 2, 3, 1})  // the quick ones first, names (the longest) last
    if (!ranks_made_[static_cast<size_t>(c)]) columns.push_back(c);
  pool_.start([work = work_, rows = std::shared_ptr<const FoundRows>(rows_),
               folder_key = ExtensionKeyOf(words_->FolderWord()), columns]() mutable {
    while (!columns.empty() && !work->cancel) {
      auto next = std::find(columns.begin(), columns.end(), work->wanted.exchange(0));
      if (next == columns.end()) next = columns.begin();
      const int column = *next;
      columns.erase(next);
      auto ranks = std::make_shared<std::vector<uint32_t>>(rows->Ranks(column, folder_key, &work->cancel));
      const std::lock_guard lock(work->mutex);
      if (work->model == nullptr || work->cancel) return;
      QMetaObject::invokeMethod(
          work->model,
          [model = work->model, generation = work->generation, column, ranks] {
            model->RanksMade(generation, column, std::move(*ranks));
          },
          Qt::QueuedConnection);
    }
  });
}

void FoundFileModel::RanksMade(uint64_t generation, int column, std::vector<uint32_t> ranks) {
  if (!work_ || work_->generation != generation) return;  // for rows that are no longer shown
  const auto c = static_cast<size_t>(column);
  if (!ranks_made_[c]) {
    ranks_[c] = std::move(ranks);
    ranks_made_[c] = true;
  }
  if (pending_sort_.column != column) return;
  pending_sort_.column = 0;
  ApplySort(column, pending_sort_.descending, pending_sort_.keep.data());
  emit PendingSortDone();
}

const std::vector<uint32_t>& FoundFileModel::RanksOf(int column) {
  const auto c = static_cast<size_t>(column);
  if (!ranks_made_[c]) {
    ranks_[c] = rows_->Ranks(column, ExtensionKeyOf(words_->FolderWord()));
    ranks_made_[c] = true;
  }
  return ranks_[c];
}

void FoundFileModel::Clear() {
  growing_ = false;
  beginResetModel();
  RowsChanged();
  rows_ = std::make_shared<FoundRows>();
  std::vector<uint32_t>().swap(order_);
  pending_.clear();
  endResetModel();
}

void FoundFileModel::ShowFound(std::shared_ptr<FoundRows> rows) {
  beginResetModel();
  RowsChanged();
  rows_ = std::make_shared<FoundRows>();  // the old rows go before the order of the new is made
  rows_ = rows ? std::move(rows) : std::make_shared<FoundRows>();
  order_.resize(rows_->size());
  std::iota(order_.begin(), order_.end(), uint32_t{0});
  // The Extension ranks come from the few distinct extensions: quick enough to make here.
  SortOrderByRanks(order_, RanksOf(3), false);
  endResetModel();
  StartRanks();
}

void FoundFileModel::BeginFound() {
  Clear();
  growing_ = true;
}

// Rows join the store no other thread reads while it grows (ranks are made only once it is whole).
void FoundFileModel::AppendFound(FoundRows&& batch) {
  if (batch.empty()) return;
  const auto first = static_cast<uint32_t>(rows_->size());
  const int shown = static_cast<int>(order_.size());
  beginInsertRows({}, shown, shown + static_cast<int>(batch.size()) - 1);
  rows_->Absorb(std::move(batch));
  for (uint32_t i = first; i < rows_->size(); ++i) order_.push_back(i);
  std::vector<uint64_t>().swap(size_sums_);
  endInsertRows();
}

void FoundFileModel::EndFound(QItemSelectionModel* keep) {
  if (!growing_) return;
  growing_ = false;
  const auto wanted = pending_sort_;
  pending_sort_.column = 0;
  // The Extension ranks come from the few distinct extensions: quick enough to make here.
  if (order_.size() >= 2) ApplySort(3, false, keep);
  StartRanks();
  if (wanted.column > 0) {
    SortBy(wanted.column, wanted.descending, wanted.keep.data());
    if (!SortPending()) emit PendingSortDone();
  }
}

void FoundFileModel::RemoveShownRows(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [this](int r) { return r < 0 || r >= static_cast<int>(order_.size()); }),
             rows.end());
  if (rows.empty()) return;
  // From the bottom up, one notice per run of neighbouring rows. The stored rows stay (and so do the
  // ranks made for them) until the rows are replaced; they are no longer shown.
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
}

void FoundFileModel::AppendRows(std::vector<TFoundFile> rows) {
  if (rows.empty()) return;
  if (updating_) {
    if (pending_.empty()) {
      pending_.swap(rows);
    } else {
      pending_.insert(pending_.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
    }
    return;
  }
  const int first = static_cast<int>(order_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  AddRows(std::move(rows));
  endInsertRows();
  StartRanks();
}

// A thread may be reading the stored rows: the new rows go to a copy, which takes their place. New
// rows are shown below the others, in the order they came.
void FoundFileModel::AddRows(std::vector<TFoundFile> rows) {
  auto grown = std::make_shared<FoundRows>();
  grown->Append(*rows_);
  const auto stored = static_cast<uint32_t>(grown->size());
  for (TFoundFile& row : rows) grown->Add(std::move(row));
  RowsChanged();
  rows_ = std::move(grown);
  for (uint32_t i = stored; i < rows_->size(); ++i) order_.push_back(i);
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
  if (!pending_.empty()) AddRows(std::exchange(pending_, {}));
  endResetModel();
  StartRanks();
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
  if (column < 1 || column > 6) return;  // other columns leave rows level
  if (growing_) {
    // The rows are still coming: sorted once they are all there.
    pending_sort_.column = column;
    pending_sort_.descending = descending;
    pending_sort_.keep = keep;
    return;
  }
  if (order_.size() < 2) return;
  if (!ranks_made_[static_cast<size_t>(column)] && work_) {
    // The pool's thread is making the ranks: the sort is done when they come.
    pending_sort_.column = column;
    pending_sort_.descending = descending;
    pending_sort_.keep = keep;
    work_->wanted = column;
    return;
  }
  pending_sort_.column = 0;
  ApplySort(column, descending, keep);
}

void FoundFileModel::ApplySort(int column, bool descending, QItemSelectionModel* keep) {
  const std::vector<uint32_t>& ranks = RanksOf(column);  // made before anything is taken apart

  // The selected rows, marked by where they are stored, and the selection model emptied quietly.
  std::vector<uint8_t> chosen;
  if (keep != nullptr && keep->hasSelection()) {
    chosen.assign(rows_->size(), 0);
    for (const auto& [first, last] : RowRuns(keep->selection()))
      for (int r = first; r <= last; ++r) chosen[order_[static_cast<size_t>(r)]] = 1;
    const QSignalBlocker quiet(keep);
    keep->clearSelection();
  }

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList old_list = persistentIndexList();
  std::vector<uint32_t> before;
  if (!old_list.isEmpty()) before = order_;
  SortOrderByRanks(order_, ranks, descending);
  size_sums_.clear();
  if (!old_list.isEmpty()) {
    std::vector<uint32_t> shown_at(rows_->size());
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
    size_sums_.assign(order_.size() + 1, 0);
    for (size_t r = 0; r < order_.size(); ++r)
      size_sums_[r + 1] = size_sums_[r] + static_cast<uint64_t>(rows_->SizeValue(order_[r]));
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
