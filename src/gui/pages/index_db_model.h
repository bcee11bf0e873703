// The rows of "VSTIndexDB": the registry of databases in memory, one TDatabaseEntry per row. Column 0
// holds the check box, column k (1..24) shows field k-1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/database_entry.h"
#include "kit/grid_model.h"

namespace quelstor {
class TableWords;
class UiText;
}  // namespace quelstor

namespace quelstor::gui {

class DiskPresence;

class IndexDbModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = TDatabaseEntry::kFieldCount + 1;

  // `texts` gives the status words and must outlive the model.
  explicit IndexDbModel(const TableWords& words, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  // The tooltip of every cell of a row whose schedule can never run (or runs at every check) says
  // so, below the cell's own text: the scheduler skips such a row in silence otherwise.
  // A row whose disk is not connected is greyed, and its tooltip says so (DiskPresence); so does it
  // when the database is older than its disk.
  QVariant data(const QModelIndex& index, int role) const override;
  // Where the rows' disk states come from; none (the default) shows none. Must outlive the model.
  void SetPresence(const DiskPresence* presence) { presence_ = presence; }

  const std::vector<TDatabaseEntry>& Rows() const { return rows_; }
  void SetRows(std::vector<TDatabaseEntry> rows);
  void AppendRow(TDatabaseEntry row);
  // Changes a row in place and repaints it; `change` gets the entry.
  template <class F>
  void UpdateRow(int row, F&& change) {
    change(rows_.at(static_cast<size_t>(row)));
    RowChanged(row);
  }
  void RemoveRow(int row);
  // The rows themselves, for the indexing run that updates them in place one at a time; the caller
  // repaints each row the run reports done (RowChanged) and never resizes or reorders the vector.
  std::vector<TDatabaseEntry>& RowsForRun() { return rows_; }

  // The row an indexing run is working on shows the run's working status ("Working ..." or
  // "Scheduled ...", by its code) in place of its own; the row's record is not touched, so the
  // registry never stores a working status and a stopped run leaves nothing to undo.
  void SetWorkingRow(int row, std::string_view type_status);
  void ClearWorkingRow();

  // VSTIndexDBChecking: a row becoming checked is queued for the next indexing run ("Queued", "01");
  // a row becoming unchecked loses its status word and keeps its code. Allowed at any time.
  void SetChecked(int row, bool checked);

  // Stable sort of the rows by a grid column (CompareDatabaseEntries); equal rows keep their order,
  // also when descending. Persistent indexes (selection, focus) follow their rows.
  void Sort(int column, Qt::SortOrder order);

  int SortColumn() const { return sort_column_; }
  Qt::SortOrder SortOrder() const { return sort_order_; }
  // The sort state after a left click on a header: the current column flips its direction, any
  // other column becomes the sort column, ascending.
  void ClickSortState(int column);

 protected:
  QString CellText(int row, int column) const override;
  bool RowChecked(int row) const override { return rows_[static_cast<size_t>(row)].Checked; }
  void SetRowChecked(int row, bool checked) override { SetChecked(row, checked); }

 private:
  const TableWords& words_;
  const UiText& texts_;
  const DiskPresence* presence_ = nullptr;
  std::vector<TDatabaseEntry> rows_;
  int working_row_ = -1;
  std::string working_status_;  // its code
  int sort_column_ = 2;         // Status until a header is clicked; no sort is made before then
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

}  // namespace quelstor::gui
