// Base of the grid models: a flat table over a std::vector of row records, with a stable re-ordering
// that keeps selection and focus on their rows.
#pragma once

#include <QAbstractTableModel>
#include <algorithm>
#include <numeric>
#include <vector>

namespace quelstor::gui {

class GridModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

 protected:
  // Sorts `rows` stably by `before(a, b)` (a strict weak order); rows it leaves level keep their
  // current order. Views are told through a layout change.
  template <class T, class Before>
  void StableSortRows(std::vector<T>& rows, Before before) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return before(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)]);
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<T> sorted;
    sorted.reserve(rows.size());
    std::vector<int> new_position(rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
      sorted.push_back(std::move(rows[static_cast<size_t>(order[i])]));
      new_position[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    rows = std::move(sorted);
    const QModelIndexList old_list = persistentIndexList();
    QModelIndexList new_list;
    new_list.reserve(old_list.size());
    for (const QModelIndex& i : old_list)
      new_list << index(new_position[static_cast<size_t>(i.row())], i.column());
    changePersistentIndexList(old_list, new_list);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
};

}  // namespace quelstor::gui
