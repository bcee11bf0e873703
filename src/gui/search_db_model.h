// The rows of "VSTSearchDB" (Select Database to Search): one TSearchDatabaseRow per indexed database.
// Column 0 holds the check box; columns 1..6 show Status, Name, Item and the three hidden values.
#pragma once

#include <QStringList>
#include <vector>

#include "core/registry.h"
#include "grid_model.h"

namespace quelstor {
class UiText;
}

namespace quelstor::gui {

class SearchDbModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = 7;

  explicit SearchDbModel(const UiText& texts, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

  const std::vector<TSearchDatabaseRow>& Rows() const { return rows_; }
  void SetRows(std::vector<TSearchDatabaseRow> rows);
  template <class F>
  void UpdateRow(int row, F&& change) {
    change(rows_.at(static_cast<size_t>(row)));
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
  }

  // VSTSearchDBChecking: ticking a row queues it ("Queued", "01"); unticking empties its status word, the
  // code stays.
  void SetChecked(int row, bool checked);
  // The All, None and Invert buttons: the same rule applied to every row.
  void SetAllChecked(bool checked);
  void InvertChecks();

 private:
  static const std::string& Field(const TSearchDatabaseRow& r, int column);
  void ApplyCheck(TSearchDatabaseRow& r, bool checked) const;

  const UiText& texts_;
  std::vector<TSearchDatabaseRow> rows_;
  QStringList headers_;
};

}  // namespace quelstor::gui
