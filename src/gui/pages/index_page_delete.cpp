// The Index Menu page's Delete button: the Delete Database dialog for the row in focus, and what its
// Ok does to the grids, the registry and the index files.
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTreeView>
#include <QTreeWidget>

#include "core/registry.h"
#include "dialogs/delete_db_main.h"
#include "dialogs/delete_files_main.h"
#include "indexing/delete_database.h"
#include "kit/qt_text.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"

namespace quelstor::gui {

namespace {

// A message that holds up nothing, like the window's other after-the-fact reports.
void Tell(QWidget& window, const char* name, const QString& text, const QString& details) {
  auto* box = new QMessageBox(QMessageBox::Warning, window.windowTitle(), text, QMessageBox::Ok, &window);
  box->setObjectName(name);
  box->setInformativeText(details);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

}  // namespace

// What the Ok of the dialog found, told once the dialog is closed.
struct IndexPage::DeleteReport {
  QString failure;   // the registry could not be read or written: nothing was deleted from it
  QStringList left;  // files of the deleted database still on disk
  QString title;
};

// Ok: the database of grid row `row` goes from the file and from the grid. Answers whether rows remain
// (the registry changed and the search grid must be rebuilt).
bool IndexPage::DeleteRow(int row, DeleteReport& report) {
  IndexDbModel& grid = *index_db_;
  if (row < 0 || row >= grid.rowCount()) return false;
  const TDatabaseEntry entry = grid.Rows()[static_cast<size_t>(row)];
  report.title = Q(entry.NameDatabase);
  bool gone_already = false;  // another process deleted it: the grid only catches up
  auto deleted =
      DeleteDatabase(folders_.databases, words_, [&](const std::vector<TDatabaseEntry>& rows) {
        auto found = FindByRealName(rows, entry.RealName, static_cast<size_t>(row));
        gone_already = !found;
        return found;
      });
  if (!deleted && !gone_already) {
    report.failure = Q(deleted.error().message);
    return false;
  }
  if (deleted)
    for (const Error& e : deleted->files_left) report.left << Q(e.message);

  grid.RemoveRow(row);
  for (int r = 0; r < grid.rowCount(); ++r)
    grid.UpdateRow(r, [r](TDatabaseEntry& e) { e.Number = std::to_string(r + 1); });
  tree_files_->Clear();
  TreeViewDB->clear();
  if (grid.rowCount() > 0) return true;
  host_.ForgetSearchResults();
  return false;
}

void IndexPage::CreateDeleteDialogs() {
  DeleteDialog();
  QWidget& window = host_.Window();
  if (!window.findChild<TDeleteFilesMain*>()) new TDeleteFilesMain(&window);
}

TDeleteDBMain& IndexPage::DeleteDialog() {
  QWidget& window = host_.Window();
  if (auto* dialog = window.findChild<TDeleteDBMain*>()) return *dialog;
  return *new TDeleteDBMain(texts_, &window);
}

void IndexPage::BitBtnDeleteDBClick() {
  if (RefuseWhileBusy()) return;
  if (!VSTIndexDB->selectionModel()->hasSelection()) return;
  // With several rows selected only the one in focus goes; with none in focus Ok changes nothing.
  const QModelIndex focus = VSTIndexDB->selectionModel()->currentIndex();
  const int row = focus.isValid() ? focus.row() : -1;
  const auto& rows = index_db_->Rows();

  TDeleteDBMain& dialog = DeleteDialog();
  DeleteReport report;
  dialog.deleteDatabase = [&] { return DeleteRow(row, report); };
  dialog.FormShow(row >= 0 && row < static_cast<int>(rows.size())
                      ? Q(rows[static_cast<size_t>(row)].NameDatabase)
                      : QString());
  RunIndexMenuDialog([&] {
    dialog.exec();
    dialog.deleteDatabase = nullptr;
    // The file is already written, under the lock; the search grid is rebuilt from the rows as a
    // write of the registry does, which clears its selection.
    if (dialog.registryChanged()) host_.ListForSearch(index_db_->Rows());
  });

  QWidget& window = host_.Window();
  if (!report.failure.isEmpty())
    Tell(window, "DeleteFailed", tr("The database %1 could not be deleted.").arg(report.title),
         report.failure);
  else if (!report.left.isEmpty())
    Tell(window, "DeleteFilesLeft",
         tr("The database %1 is deleted, but some of its files could not be removed:").arg(report.title),
         report.left.join("\n"));
}

}  // namespace quelstor::gui
