// Handlers of the Search page.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "main_window.h"
#include "search_db_model.h"

namespace quelstor::gui {

// Starting and stopping a search is not wired to a search run yet: the click arrives here and
// does nothing.
void TQELMain::BitBtnSearchClick() {}

// Enter in the search box acts as a click on the Search button (and is its Stop during a run).
bool TQELMain::ComboTypeYourSearchKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  Named<QPushButton>("BitBtnSearch")->click();
  return true;
}

void TQELMain::CheckDateChange() {
  const bool on = Named<QCheckBox>("CheckDate")->isChecked();
  for (const char* name : {"DateTimePicker01", "DateTimePicker02"}) Named(name)->setEnabled(on);
}

void TQELMain::CheckSizeChange() {
  const bool on = Named<QCheckBox>("CheckSize")->isChecked();
  for (const char* name : {"EditSize01", "EditSize02", "ComboSize01", "ComboSize02"})
    Named(name)->setEnabled(on);
}

void TQELMain::CheckTextChange() {
  const bool on = Named<QCheckBox>("CheckText")->isChecked();
  for (const char* name : {"ComboTypeYourContent", "CheckWhole", "CheckCase"}) Named(name)->setEnabled(on);
}

void TQELMain::BitBtnAllDBClick() {
  search_db_->SetAllChecked(true);
}
void TQELMain::BitBtnNoneDBClick() {
  search_db_->SetAllChecked(false);
}
void TQELMain::BitBtnInverDBClick() {
  search_db_->InvertChecks();
}

// The results list: sorting by a header, opening a file or its folder, the Selected and Size
// counters and the preview arrive with the search run; until then these events do nothing.
void TQELMain::VSTSelectFilesINFOHeaderClick(int, Qt::MouseButton) {}
void TQELMain::VSTSelectFilesINFODblClick(const QModelIndex&) {}
void TQELMain::VSTSelectFilesINFOChange() {}

// The preview pane is hidden in this version; its operations are not built yet.
void TQELMain::CheckBoxPreviewChange() {}
void TQELMain::ComboEncodeChange(int) {}

}  // namespace quelstor::gui
