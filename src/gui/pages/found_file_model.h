// Rows of the file grids: "VSTSelectFilesINFO" (the results list) and "VSTreeView" (the files of a
// folder in the database tree). Column 0 carries the row icon and no text; column c (1..10) shows
// field c of TFoundFile. Rows can be many (a million hits): they are held compactly as raw values
// (search/found_rows.h) and their cell texts made as they are painted, are added in batches with one
// reset, stay where they were stored, and are shown through a permutation of row numbers. A header
// sort re-orders that permutation by column ranks made once per fill (search/results_order.h), on
// another thread for many rows; the Size counter adds up a selection's rows from running sums in the
// shown order.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "kit/grid_model.h"
#include "search/found_file.h"
#include "search/found_rows.h"
#include "search/results_order.h"

class QItemSelection;
class QMimeData;
class QItemSelectionModel;

namespace quelstor::gui {

class FileTypeIcons;

// The rows in the order the grid shows them, read through the shown order; valid until the model
// changes. A row is made (every text worded) when it is read: read each row once.
class FoundRowsView {
 public:
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TFoundFile;
    using difference_type = std::ptrdiff_t;
    using reference = TFoundFile;
    struct pointer {
      TFoundFile row;
      const TFoundFile* operator->() const { return &row; }
    };
    const_iterator(const FoundRowsView* view, size_t at) : view_(view), at_(at) {}
    TFoundFile operator*() const { return (*view_)[at_]; }
    pointer operator->() const { return {(*view_)[at_]}; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }

   private:
    const FoundRowsView* view_;
    size_t at_;
  };

  FoundRowsView(const FoundRows& rows, const std::vector<uint32_t>& order, const ShownText& shown)
      : rows_(&rows), order_(&order), shown_(&shown) {}
  size_t size() const { return order_->size(); }
  bool empty() const { return order_->empty(); }
  TFoundFile operator[](size_t i) const { return rows_->Make((*order_)[i], *shown_); }
  TFoundFile front() const { return (*this)[0]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // Field c (1..10) of shown row i, without making the whole row.
  std::string Field(size_t i, int c) const { return rows_->Field((*order_)[i], c, *shown_); }

 private:
  const FoundRows* rows_;
  const std::vector<uint32_t>* order_;
  const ShownText* shown_;
};

class FoundFileModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = TFoundFile::kFieldCount + 1;

  // `headers` holds the kColumnCount built-in captions.
  explicit FoundFileModel(QStringList headers, QObject* parent = nullptr);
  ~FoundFileModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Rows dragged out: the files as a URI list, for a file manager, when they are found on disk (a
  // stored "?" for a line break resolved, search/stored_path.h); the full paths of all of them as
  // text, one per line, so rows whose disk is absent still carry their paths.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  // Where column 0 takes its icons from; none (the default) shows no icons. Shared, because views
  // may still paint while the window that set them is being destroyed.
  void SetIcons(std::shared_ptr<FileTypeIcons> icons) { icons_ = std::move(icons); }
  // The words of the sizes, dates and folder word of rows kept as raw values; they must outlive the
  // model. Without them, the built-in English texts.
  void SetWords(const ShownText* words);

  // The rows as shown.
  FoundRowsView Rows() const { return {*rows_, order_, *words_}; }
  void Clear();
  // Removes the shown rows `rows` (any order, repeats allowed); the others keep their order and their
  // selection.
  void RemoveShownRows(std::vector<int> rows);
  // Appends many rows with a single notification; in the update state they only join the pending rows.
  void AppendRows(std::vector<TFoundFile> rows);
  // Replaces every row by the hits of a search, shown in the order a search ends in: by Extension,
  // stable. The previous rows are let go first.
  void ShowFound(std::shared_ptr<FoundRows> rows);
  // A search's rows shown as they come: BeginFound lets the previous rows go and empties the list,
  // each AppendFound adds a batch below the rows shown (in the order found), and EndFound puts them
  // all in the order a search ends in, keeping the rows selected meanwhile selected (`keep`, the
  // view's selection model). A sort asked in between is remembered and done after EndFound.
  void BeginFound();
  void AppendFound(FoundRows&& batch);
  void EndFound(QItemSelectionModel* keep = nullptr);
  bool Growing() const { return growing_; }

  // Stable sort by grid column `column` with CompareFoundFiles; descending reverses the order of
  // unequal rows. A column that compares nothing leaves the rows as they are. Persistent indexes
  // follow their rows. With `keep`, the view's selection model, the selected rows stay selected: the
  // selection is taken out before the rows move and put back as runs of the new order, quietly
  // (the same rows are selected), so the selection model does not follow each selected row itself.
  // The column ranks of many rows are made on another thread (see SetBackgroundRanksFrom): a sort
  // asked before its column's ranks are there is done when they come (SortPending meanwhile; a later
  // sort replaces it), so the window never waits on it.
  void SortBy(int column, bool descending, QItemSelectionModel* keep = nullptr);
  bool SortPending() const { return pending_sort_.column > 0; }
  // From how many rows the ranks are made on another thread, starting as the rows are shown (below
  // it, at the first sort, on the caller's thread).
  void SetBackgroundRanksFrom(size_t rows) { background_from_ = rows; }
  static constexpr size_t kBackgroundRanksFrom = 20000;

  // The rows a selection covers, each once, and their SizeBytes added up (wrapping as 64-bit
  // numbers do). Costs the number of selection ranges, not of rows.
  struct SelectionSums {
    int64_t rows = 0;
    uint64_t size_bytes = 0;
  };
  SelectionSums SumSelection(const QItemSelection& selection) const;

  // Update state for a long fill: between BeginUpdate and EndUpdate, AppendRow only collects rows
  // (views keep showing what they showed); EndUpdate adds them all and resets the views once.
  void BeginUpdate();
  void AppendRow(TFoundFile row);
  void EndUpdate();
  bool Updating() const { return updating_; }
  // Rows collected since BeginUpdate and not yet shown.
  const std::vector<TFoundFile>& PendingRows() const { return pending_; }

  // Bytes the model holds for its rows (rows, order, ranks, sums), for measurements.
  size_t HeldBytes() const;

 signals:
  // A sort asked while its ranks were being made has been done.
  void PendingSortDone();

 protected:
  QString CellText(int row, int column) const override;

 private:
  struct RankWork;
  void StartRanks();
  void StopRanks();
  void RanksMade(uint64_t generation, int column, std::vector<uint32_t> ranks);
  const std::vector<uint32_t>& RanksOf(int column);
  void AddRows(std::vector<TFoundFile> rows);
  void ApplySort(int column, bool descending, QItemSelectionModel* keep);
  void RowsChanged();

  // Rows are stored once; order_[r] is the stored row shown at row r.
  std::shared_ptr<FoundRows> rows_;
  std::vector<uint32_t> order_;
  const ShownText* words_;
  std::array<std::vector<uint32_t>, 7> ranks_;
  std::array<bool, 7> ranks_made_{};
  // size_sums_[r]: SizeBytes of shown rows 0..r-1 added up; made when first asked after a change.
  mutable std::vector<uint64_t> size_sums_;
  std::vector<TFoundFile> pending_;
  bool updating_ = false;
  bool growing_ = false;  // between BeginFound and EndFound
  std::shared_ptr<FileTypeIcons> icons_;

  size_t background_from_ = kBackgroundRanksFrom;
  std::shared_ptr<RankWork> work_;
  struct {
    int column = 0;
    bool descending = false;
    QPointer<QItemSelectionModel> keep;
  } pending_sort_;
  QThreadPool pool_;
};

}  // namespace quelstor::gui
