// Rows of the file grids: "VSTSelectFilesINFO" (the results list) and "VSTreeView" (the files of a
// folder in the database tree). Column 0 carries the row icon and no text; column c (1..10) shows
// field c of TFoundFile. Rows can be many (a million hits): they are added in batches with one reset,
// stay where they were stored, and are shown through a permutation of row numbers. A header sort
// re-orders that permutation by column ranks made once per fill (search/results_order.h); the Size
// counter adds up a selection's rows from running sums in the shown order.
#pragma once

#include <QStringList>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "kit/grid_model.h"
#include "search/found_file.h"
#include "search/results_order.h"

class QItemSelection;
class QMimeData;
class QItemSelectionModel;

namespace quelstor::gui {

class FileTypeIcons;

// The rows in the order the grid shows them, read through the shown order; valid until the model
// changes.
class FoundRowsView {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TFoundFile;
    using difference_type = std::ptrdiff_t;
    using pointer = const TFoundFile*;
    using reference = const TFoundFile&;
    const_iterator(const FoundRowsView* view, size_t at) : view_(view), at_(at) {}
    reference operator*() const { return (*view_)[at_]; }
    pointer operator->() const { return &(*view_)[at_]; }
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

  FoundRowsView(const std::vector<TFoundFile>& rows, const std::vector<uint32_t>& order)
      : rows_(&rows), order_(&order) {}
  size_t size() const { return order_->size(); }
  bool empty() const { return order_->empty(); }
  const TFoundFile& operator[](size_t i) const { return (*rows_)[(*order_)[i]]; }
  const TFoundFile& front() const { return (*this)[0]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  const std::vector<TFoundFile>* rows_;
  const std::vector<uint32_t>* order_;
};

class FoundFileModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = TFoundFile::kFieldCount + 1;

  // `headers` holds the kColumnCount built-in captions.
  explicit FoundFileModel(QStringList headers, QObject* parent = nullptr);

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

  // The rows as shown.
  FoundRowsView Rows() const { return {rows_, order_}; }
  void Clear();
  // Removes the shown rows `rows` (any order, repeats allowed); the others keep their order and their
  // selection.
  void RemoveShownRows(std::vector<int> rows);
  // Appends many rows with a single notification; in the update state they only join the pending rows.
  // Shown rows have their sort keys read again, all of them in one pass: add rows in batches.
  void AppendRows(std::vector<TFoundFile> rows);

  // Stable sort by grid column `column` with CompareFoundFiles; descending reverses the order of
  // unequal rows. A column that compares nothing leaves the rows as they are. Persistent indexes
  // follow their rows. With `keep`, the view's selection model, the selected rows stay selected: the
  // selection is taken out before the rows move and put back as runs of the new order, quietly
  // (the same rows are selected), so the selection model does not follow each selected row itself.
  void SortBy(int column, bool descending, QItemSelectionModel* keep = nullptr);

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

 protected:
  QString CellText(int row, int column) const override;

 private:
  // Rows are stored once; order_[r] is the stored row shown at row r.
  void RowsReplaced();
  void RowsAppended(size_t first);

  std::vector<TFoundFile> rows_;
  std::vector<uint32_t> order_;
  mutable FoundSortKeys keys_;
  // size_sums_[r]: SizeBytes of shown rows 0..r-1 added up; made when first asked after a change.
  mutable std::vector<uint64_t> size_sums_;
  std::vector<TFoundFile> pending_;
  bool updating_ = false;
  std::shared_ptr<FileTypeIcons> icons_;
};

}  // namespace quelstor::gui
