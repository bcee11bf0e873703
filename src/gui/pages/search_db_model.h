// The rows of "VSTSearchDB" (Select Database to Search): one TSearchDatabaseRow per indexed database.
// Column 0 holds the check box; columns 1..6 show Status, Name, Item and the three hidden values.
#pragma once

#include <vector>

#include "core/registry.h"
#include "kit/grid_model.h"

namespace quelstor {
class TableWords;
class UiText;
}  // namespace quelstor

namespace quelstor::gui {

class DiskPresence;

class SearchDbModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = 7;

  explicit SearchDbModel(const TableWords& words, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  // A row whose disk is not connected is greyed, with the tooltip of DiskPresence::Note.
  QVariant data(const QModelIndex& index, int role) const override;
  // Where the rows' disk states come from; none (the default) shows none. Must outlive the model.
  void SetPresence(const DiskPresence* presence) { presence_ = presence; }

  const std::vector<TSearchDatabaseRow>& Rows() const { return rows_; }
  // The databases listed anew (the registry read or written, by anyone). A row whose RealName was
  // listed before keeps its tick and its status; a new database comes unticked; a row whose database
  // is gone goes with it.
  void SetRows(std::vector<TSearchDatabaseRow> rows);
  // Whether at least one database is ticked for searching.
  bool AnyChecked() const;
  template <class F>
  void UpdateRow(int row, F&& change) {
    change(rows_.at(static_cast<size_t>(row)));
    RowChanged(row);
  }

  // VSTSearchDBChecking: ticking a row queues it ("Queued", "01"); unticking empties its status word, the
  // code stays.
  void SetChecked(int row, bool checked);
  // The All, None and Invert buttons: the same rule applied to every row.
  void SetAllChecked(bool checked);
  void InvertChecks();

 protected:
  QString CellText(int row, int column) const override;
  bool RowChecked(int row) const override { return rows_[static_cast<size_t>(row)].Checked; }
  void SetRowChecked(int row, bool checked) override { SetChecked(row, checked); }

 private:
  static const std::string& Field(const TSearchDatabaseRow& r, int column);
  void ApplyCheck(TSearchDatabaseRow& r, bool checked) const;

  const TableWords& words_;
  const UiText& texts_;
  const DiskPresence* presence_ = nullptr;
  std::vector<TSearchDatabaseRow> rows_;
};

}  // namespace quelstor::gui
