// The rows of "VSTIndexDB": the registry of databases in memory, one TDatabaseEntry per row. Column 0
// holds the check box, column k (1..24) shows field k-1.
#pragma once

#include <QStringList>
#include <vector>

#include "core/database_entry.h"
#include "grid_model.h"

namespace quelstor {
class UiText;
}

namespace quelstor::gui {

class IndexDbModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = TDatabaseEntry::kFieldCount + 1;

  // `texts` gives the status words and must outlive the model.
  explicit IndexDbModel(const UiText& texts, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

  const std::vector<TDatabaseEntry>& Rows() const { return rows_; }
  void SetRows(std::vector<TDatabaseEntry> rows);
  void AppendRow(TDatabaseEntry row);
  // Changes a row in place and repaints it; `change` gets the entry.
  template <class F>
  void UpdateRow(int row, F&& change) {
    change(rows_.at(static_cast<size_t>(row)));
    EmitRowChanged(row);
  }
  void RemoveRow(int row);
  // The rows themselves, for the indexing run that updates them in place one at a time; the caller
  // repaints each row it changed (UpdateRow with no change) and never resizes or reorders the vector.
  std::vector<TDatabaseEntry>& RowsForRun() { return rows_; }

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

 private:
  void EmitRowChanged(int row);

  const UiText& texts_;
  std::vector<TDatabaseEntry> rows_;
  QStringList headers_;
  int sort_column_ = 2;  // the design's sort column; no sort is made before the first click
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

}  // namespace quelstor::gui
