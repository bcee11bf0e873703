// New Database: takes a title, folders and a schedule and makes the new registry row of them.
#pragma once

#include "core/database_entry.h"
#include "dialogs/database_dialog_base.h"

namespace quelstor::gui {

class TNewDBMain : public DatabaseDialogBase {
  Q_OBJECT

 public:
  TNewDBMain(const DiskInventory& inventory, const TableWords& words, QWidget* parent = nullptr);

  // The rows the registry grid holds before the new one; the new row is numbered one past them.
  // Set before exec().
  void SetRowCount(int rows) { row_count_ = rows; }

  // The row Ok made (its options are Switches()); meaningful when registryChanged() is raised after
  // exec().
  const TDatabaseEntry& NewEntry() const { return new_entry_; }

  void FormShow() override;
  void BitBtnOkClick() override;

 protected:
  const char* CaptionKey() const override { return "vHlp1000"; }

 private:
  int row_count_ = 0;
  TDatabaseEntry new_entry_;
};

}  // namespace quelstor::gui
