// Edit Database: changes the title, the folders and the schedule of one registry row.
#pragma once

#include <string>

#include "core/database_entry.h"
#include "dialogs/database_dialog_base.h"

namespace quelstor::gui {

class TEditDBMain : public DatabaseDialogBase {
  Q_OBJECT

 public:
  TEditDBMain(const DiskInventory& inventory, const TableWords& words, QWidget* parent = nullptr);

  // The row to edit (the one with the focus in the registry grid), copied, and its options
  // (SetSwitches); set before exec().
  void SetEntry(const TDatabaseEntry& entry) { entry_ = entry; }

  // The row as Ok left it; equal to what SetEntry gave unless registryChanged() is raised.
  const TDatabaseEntry& Entry() const { return entry_; }

  void FormShow() override;
  void BitBtnOkClick() override;

 protected:
  const char* CaptionKey() const override { return "vHlp1010"; }

 private:
  TDatabaseEntry entry_;
  // The folder lists as the dialog opened with them: Ok recomputes ID only when they changed.
  std::string saved_include_;
  std::string saved_exclude_;
};

}  // namespace quelstor::gui
