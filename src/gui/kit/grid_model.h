// Base of the grid models: a flat table over a std::vector of row records. It holds what the grids
// share: the header captions (replaced by a language), the check box of column 0 in the grids that
// have one, row-change notices, and a stable re-ordering that keeps selection and focus on their rows.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <vector>

namespace quelstor::gui {

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum class CheckColumn { kNone, kFirst };
  // `headers` gives the column count and the built-in English captions (a language file replaces
  // them).
  GridModel(QStringList headers, CheckColumn check, QObject* parent);

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

  // Repaints one row, or all of them, after their records changed.
  void RowChanged(int row);
  void RowsChanged();

 protected:
  // The text of a cell of column 1 and up; column 0 is the check box (or the subclass's own data()).
  virtual QString CellText(int row, int column) const = 0;
  // The check box of column 0, for grids that have one.
  virtual bool RowChecked(int /*row*/) const { return false; }
  virtual void SetRowChecked(int /*row*/, bool /*checked*/) {}

  // Sorts `rows` stably by `before(a, b)` (a strict weak order); rows it leaves level keep their
  // current order. Views are told through a layout change.
  template <class T, class Before>
  void StableSortRows(std::vector<T>& rows, Before before) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return before(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)]);
    });
    std::vector<int> new_position(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
      new_position[static_cast<size_t>(order[i])] = static_cast<int>(i);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<T> sorted;
    sorted.reserve(rows.size());
    for (int from : order) sorted.push_back(std::move(rows[static_cast<size_t>(from)]));
    rows = std::move(sorted);
    MovePersistentIndexes(new_position);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
  // Inside a layout change: every persistent index moves from row r to new_position[r].
  void MovePersistentIndexes(const std::vector<int>& new_position);

 private:
  QStringList headers_;
  CheckColumn check_;
};

}  // namespace quelstor::gui
