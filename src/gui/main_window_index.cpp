// Handlers of the Index Menu page.
#include "grid_columns.h"
#include "index_db_model.h"
#include "main_window.h"

namespace quelstor::gui {

// The database dialogs (New, Edit, Delete, Import, Export) are not part of the window yet: their
// clicks arrive here and do nothing.
void TQELMain::BitBtnNewDBClick() {}
void TQELMain::BitBtnEditDBClick() {}
void TQELMain::BitBtnDeleteDBClick() {}
void TQELMain::BitBtnImportDBClick() {}
void TQELMain::BitBtnExportDBClick() {}

// Indexing runs are not wired yet: the click (the run's Stop while one is going) does nothing.
void TQELMain::BitBtnIndexDBClick() {}

// Sorting the registry: refused while an indexing run writes rows; only the left button sorts; the
// check column takes no click.
void TQELMain::VSTIndexDBHeaderClick(int column, Qt::MouseButton button) {
  if (run_.indexing) {
    ShowStopIndex();
    return;
  }
  if (button == Qt::LeftButton && column > 0) {
    index_db_->ClickSortState(column);
    index_db_->Sort(index_db_->SortColumn(), index_db_->SortOrder());
  }
  index_db_header_->SetSortMark(index_db_->SortColumn(), index_db_->SortOrder());
}

// The database tree browser is hidden in this version and not built yet: its events do nothing.
void TQELMain::VSTIndexDBNodeClick(const QModelIndex&) {}
void TQELMain::CheckBoxTreeViewChange() {}
void TQELMain::PanelDBTreeClick() {}
void TQELMain::TreeViewDBSelectionChanged() {}
void TQELMain::VSTreeViewHeaderClick(int, Qt::MouseButton) {}

// The progress display of an indexing run and the schedule check are not wired yet.
void TQELMain::TimerIndexTimer() {}
void TQELMain::TimerScheduledTimer() {}

}  // namespace quelstor::gui
