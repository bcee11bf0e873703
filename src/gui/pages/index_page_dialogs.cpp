// The Index Menu page's database dialogs: New, Edit, Import and Export, each shown with the schedule
// held off, and how their outcome reaches the registry file and the grids.
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeView>

#include "core/database_options_file.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "dialogs/edit_db_main.h"
#include "dialogs/export_db_main.h"
#include "dialogs/import_db_main.h"
#include "dialogs/new_db_main.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"

namespace quelstor::gui {

void IndexPage::AttachDatabaseDialogs(TNewDBMain* new_db, TEditDBMain* edit_db) {
  new_db_ = new_db;
  edit_db_ = edit_db;
}

bool IndexPage::RefuseWhileBusy() {
  if (run_.indexing) {
    ShowStopIndex();
    return true;
  }
  if (run_.search) {
    ShowStopSearch();
    return true;
  }
  return false;
}

// Shows a New/Edit dialog with the schedule held off; when its Ok changed the registry, `change`
// gives what is to be applied to Databases.ini and the options file as they are on disk by then (no
// lock is held while the dialog waits for the user), and the grids show the result.
void IndexPage::ExecIndexMenuDialog(DatabaseDialogBase* dialog,
                                    const std::function<RegistryOptionsChange()>& change) {
  RunIndexMenuDialog([&] {
    dialog->exec();
    run_.registry_changed = dialog->registryChanged();
    if (run_.registry_changed) host_.ApplyRegistryOptionsChange(change());
    run_.registry_changed = false;
  });
}

void IndexPage::RunIndexMenuDialog(const std::function<void()>& show) {
  timer_scheduled_.stop();
  run_.index_menu_dialog = true;
  show();
  timer_scheduled_.start();
  run_.index_menu_dialog = false;
}

void IndexPage::BitBtnNewDBClick() {
  if (RefuseWhileBusy() || !new_db_) return;
  host_.RefreshRegistry();
  new_db_->SetRowCount(index_db_->rowCount());
  ExecIndexMenuDialog(new_db_, [this]() -> RegistryOptionsChange {
    return [entry = new_db_->NewEntry(), switches = new_db_->Switches()](
               std::vector<TDatabaseEntry>& rows, DatabaseOptionsTable& options) mutable {
      entry.Number = std::to_string(rows.size() + 1);
      rows.push_back(entry);
      // Only a database with an option switched on needs a line: no line means every option off.
      if (switches != DatabaseSwitches{}) options.Set(entry.RealName, switches);
      return Status();
    };
  });
}

void IndexPage::BitBtnEditDBClick() {
  if (RefuseWhileBusy() || !edit_db_) return;
  host_.RefreshRegistry();
  const QModelIndexList selected = VSTIndexDB->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return;
  const int row = selected.first().row();
  const TDatabaseEntry& entry = index_db_->Rows().at(static_cast<size_t>(row));
  edit_db_->SetEntry(entry);
  // The options as the file holds them now (another program may have changed them).
  const DatabaseSwitches opened_with = ReadOptionsFile(folders_.databases).Get(entry.RealName);
  edit_db_->SetSwitches(opened_with);
  ExecIndexMenuDialog(edit_db_, [this, opened_with]() -> RegistryOptionsChange {
    return [edited = edit_db_->Entry(), switches = edit_db_->Switches(), opened_with](
               std::vector<TDatabaseEntry>& rows, DatabaseOptionsTable& options) -> Status {
      const long at = FindByRealName(rows, edited.RealName);
      if (at < 0)
        return Error{"the database \"" + edited.NameDatabase +
                     "\" was deleted by another program meanwhile; the change was not saved"};
      CopyEditedFields(edited, rows[static_cast<size_t>(at)]);
      // Only what the user changed in the dialog is written: a switch left as it opened keeps what
      // another program may have set meanwhile.
      DatabaseSwitches now = options.Get(edited.RealName);
      if (switches.previews != opened_with.previews) now.previews = switches.previews;
      if (switches.hashes != opened_with.hashes) now.hashes = switches.hashes;
      if (switches.on_connect != opened_with.on_connect) now.on_connect = switches.on_connect;
      if (switches.thumbnailers != opened_with.thumbnailers) now.thumbnailers = switches.thumbnailers;
      if (now != options.Get(edited.RealName)) options.Set(edited.RealName, now);
      return std::nullopt;
    };
  });
}

void IndexPage::BitBtnImportDBClick() {
  if (RefuseWhileBusy()) return;
  QWidget& window = host_.Window();
  auto* dialog = window.findChild<TImporDBMain*>("ImporDBMain");
  if (!dialog) dialog = new TImporDBMain(folders_, words_, &window);
  RunIndexMenuDialog([&] { dialog->exec(); });
  // The imported rows are in the file; the grids take them beside the rows they had, whose check
  // marks and statuses stay.
  host_.RefreshRegistry();
}

void IndexPage::BitBtnExportDBClick() {
  if (RefuseWhileBusy()) return;
  QWidget& window = host_.Window();
  auto* dialog = window.findChild<TExportDBMain*>("ExportDBMain");
  if (!dialog) dialog = new TExportDBMain(folders_, texts_, &window);
  RunIndexMenuDialog([&] {
    dialog->Model()->SetRows(index_db_->Rows());
    dialog->exec();
  });
}

}  // namespace quelstor::gui
