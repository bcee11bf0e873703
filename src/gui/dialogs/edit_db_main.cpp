#include "dialogs/edit_db_main.h"

#include <QLineEdit>

#include "dialogs/missing_field.h"

namespace quelstor::gui {

TEditDBMain::TEditDBMain(const DiskInventory& inventory, const TableWords& words, QWidget* parent)
    : DatabaseDialogBase(inventory, words, parent) {
  setObjectName("EditDBMain");
  setWindowTitle("Edit Database");
}

void TEditDBMain::FormShow() {
  DatabaseForm form = EditDatabaseForm(entry_);
  form.switches = switches_;
  SetForm(form);
  saved_include_ = entry_.Include;
  saved_exclude_ = entry_.Exclude;
  EditDBTitle->setFocus();
}

void TEditDBMain::BitBtnOkClick() {
  registry_changed_ = false;
  DatabaseForm form = Form();
  if (!CanConfirm(form)) {  // no message: the focus goes to what is missing
    FocusMissing(form, EditDBTitle, MemoInclFolder);
    return;
  }
  if (!PrepareForm(form)) return;
  // Work on a copy so that a failure leaves the row exactly as it was, whatever the engine did.
  TDatabaseEntry edited = entry_;
  if (Status failed = ApplyDatabaseEdit(edited, form, saved_include_, saved_exclude_, inventory_, words_)) {
    if (showError) showError(QString::fromStdString(failed->message));
    return;
  }
  entry_ = std::move(edited);
  switches_ = form.switches;
  registry_changed_ = true;
  accept();
}

}  // namespace quelstor::gui
