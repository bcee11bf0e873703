// Export Database: the registry rows with check boxes, a log box and Export/Close. The checked rows,
// in the grid's order, and their index files go into one archive chosen in a save dialog; the
// engine does the work (transfer/export_archive.h) and this dialog shows its log lines.
//
// Busy while an export runs: Export does nothing, the dialog cannot be closed (Close, Escape, the
// window's close button, Alt+F4). The log hook lets the event loop run after every line.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/app_folders.h"
#include "core/database_entry.h"
#include "dialogs/busy_log_dialog.h"
#include "kit/grid_model.h"
#include "shell/ui_text.h"

class QCheckBox;
class QPushButton;
class QTreeView;

namespace quelstor::gui {

class GridHeader;

// "VSTExportDB": a copy of the registry rows. Column 0 is the check box, column k (1..22) shows field
// k-1; column 23 ("TypeStatus (Hide)") stays empty. The rows keep TypeSheduled unseen, because the
// archive's "ScheduledDB:" line is made from it.
class ExportDbModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = 24;

  explicit ExportDbModel(const UiText& texts, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;

  // Copies the rows, unchecked, without status.
  void SetRows(const std::vector<TDatabaseEntry>& rows);
  const std::vector<TDatabaseEntry>& Rows() const { return rows_; }
  // VSTExportDBChecking: checked shows "Queued", unchecked shows nothing.
  void SetChecked(int row, bool checked);
  std::vector<TDatabaseEntry> CheckedRows() const;

  // VSTExportDBHeaderClick / VSTExportDBCompareNodes: the sort column flips its direction, any other
  // becomes the sort column ascending; then a stable sort by the registry grid's compare rules.
  void HeaderClick(int column);
  int SortColumn() const { return sort_column_; }
  Qt::SortOrder SortOrder() const { return sort_order_; }

 protected:
  QString CellText(int row, int column) const override;
  bool RowChecked(int row) const override;
  void SetRowChecked(int row, bool checked) override;

 private:
  const UiText& texts_;
  std::vector<TDatabaseEntry> rows_;
  int sort_column_ = -1;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

class TExportDBMain : public BusyLogDialog {
  Q_OBJECT
 public:
  // `folders` and `texts` must outlive the dialog.
  TExportDBMain(const AppFolders& folders, const UiText& texts, QWidget* parent = nullptr);

  ExportDbModel* Model() const { return model_; }

  // The save dialog; returns the chosen file or an empty text when cancelled. Replaceable so that
  // tests need no user.
  std::function<QString()> chooseSaveFile;

  // Puts the current texts of the table onto the caption, the grid titles and the buttons.
  void ApplyTexts();

  void FormShow() override;
  void BitBtnOkClick();
  void BitBtnCancelClick();
  void VSTExportDBHeaderClick(int column, Qt::MouseButton button);

  QTreeView* VSTExportDB;
  QPushButton* BitBtnOk;
  QPushButton* BitBtnCancel;
  // The archive also carries the databases' stored previews; unticked at every opening, so that an
  // archive is as always unless the user asks.
  QCheckBox* CheckBoxWithPreviews;

 private:
  QString ChooseSaveFile();

  const AppFolders& folders_;
  const UiText& texts_;
  ExportDbModel* model_;
  GridHeader* header_;
};

}  // namespace quelstor::gui
