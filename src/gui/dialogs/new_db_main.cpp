/*
 * Starts from a default form and, on Ok, turns it into a registry row. The form must pass
 * CanConfirm, PrepareForm and NewDatabaseEntry in turn; only then are the results stored and the
 * dialog accepted.
 */
#include "dialogs/new_db_main.h"

#include <QLineEdit>

#include "core/unix_time.h"
#include "dialogs/missing_field.h"

namespace quelstor::gui {

TNewDBMain::TNewDBMain(const DiskInventory& inventory, const TableWords& words, QWidget* parent)
    : DatabaseDialogBase(inventory, words, parent) {
  setObjectName("NewDBMain");
  setWindowTitle("New Database");
}

void TNewDBMain::FormShow() {
  SetForm(NewDatabaseForm(NowUnixSeconds()));
  EditDBTitle->setFocus();
}

void TNewDBMain::BitBtnOkClick() {
  // Lowered first, so that a click stopped by one of the checks cannot leave the flag raised.
  registry_changed_ = false;
  DatabaseForm form = Form();
  if (!CanConfirm(form)) {  // no message: the focus goes to what is missing
    FocusMissing(form, EditDBTitle, MemoInclFolder);
    return;
  }
  if (!PrepareForm(form)) return;
  Result<TDatabaseEntry> entry = NewDatabaseEntry(form, row_count_ + 1, NowUnixSeconds(), inventory_, words_);
  if (!entry) {
    if (showError) showError(QString::fromStdString(entry.error().message));
    return;
  }
  new_entry_ = std::move(*entry);
  switches_ = form.switches;
  registry_changed_ = true;
  accept();
}

}  // namespace quelstor::gui
