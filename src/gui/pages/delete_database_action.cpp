#include "pages/delete_database_action.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QTreeView>
#include <QTreeWidget>

#include "core/registry.h"
#include "dialogs/delete_db_main.h"
#include "dialogs/delete_files_main.h"
#include "indexing/delete_database.h"
#include "kit/qt_text.h"
#include "main_window.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"

namespace quelstor::gui {

namespace {

// Counter panels of the results list with the keys of their empty captions.
constexpr std::pair<const char*, const char*> kResultPanels[] = {{"PanelFoundFiles", "vCap0600"},
                                                                 {"PanelSelectedFiles", "vCap0610"},
                                                                 {"PanelSizeFiles", "vCap0620"},
                                                                 {"PanelTimeFiles", "vCap0630"}};

// A message that holds up nothing, like the window's other after-the-fact reports.
void Tell(TQELMain& window, const char* name, const QString& text, const QString& details) {
  auto* box = new QMessageBox(QMessageBox::Warning, window.windowTitle(), text, QMessageBox::Ok, &window);
  box->setObjectName(name);
  box->setInformativeText(details);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

// What the Ok of the dialog found, told once the dialog is closed.
struct DeleteReport {
  QString failure;   // the registry could not be read or written: nothing was deleted from it
  QStringList left;  // files of the deleted database still on disk
  QString title;
};

// Ok: the database of grid row `row` goes from the file and from the grid. Answers whether rows remain
// (the registry changed and the search grid must be rebuilt).
bool DeleteRow(TQELMain& window, int row, DeleteReport& report) {
  IndexDbModel& grid = *window.IndexDb();
  if (row < 0 || row >= grid.rowCount()) return false;
  const TDatabaseEntry entry = grid.Rows()[static_cast<size_t>(row)];
  report.title = Q(entry.NameDatabase);
  bool gone_already = false;  // another process deleted it: the grid only catches up
  auto deleted = DeleteDatabase(window.Folders().databases, window.Texts(), window.Format(),
                                [&](const std::vector<TDatabaseEntry>& rows) {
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
  window.TreeFiles()->Clear();
  if (auto* tree = window.findChild<QTreeWidget*>("TreeViewDB")) tree->clear();
  if (grid.rowCount() > 0) return true;
  window.SearchDb()->SetRows({});
  window.SelectFiles()->Clear();
  for (const auto& [panel, key] : kResultPanels)
    if (auto* label = window.findChild<QLabel*>(panel)) label->setText(Q(window.Texts().Text(key)));
  return false;
}

}  // namespace

void CreateDeleteDialogs(TQELMain& window) {
  DeleteDialogOf(window);
  if (!window.findChild<TDeleteFilesMain*>()) new TDeleteFilesMain(&window);
}

TDeleteDBMain& DeleteDialogOf(TQELMain& window) {
  if (auto* dialog = window.findChild<TDeleteDBMain*>()) return *dialog;
  return *new TDeleteDBMain(window.Texts(), &window);
}

void DeleteFocusedDatabase(TQELMain& window) {
  if (window.Index()->RefuseWhileBusy()) return;
  auto* view = window.findChild<QTreeView*>("VSTIndexDB");
  if (!view || !view->selectionModel()->hasSelection()) return;
  // With several rows selected only the one in focus goes; with none in focus Ok changes nothing.
  const QModelIndex focus = view->selectionModel()->currentIndex();
  const int row = focus.isValid() ? focus.row() : -1;
  const auto& rows = window.IndexDb()->Rows();

  TDeleteDBMain& dialog = DeleteDialogOf(window);
  DeleteReport report;
  dialog.deleteDatabase = [&] { return DeleteRow(window, row, report); };
  dialog.FormShow(row >= 0 && row < static_cast<int>(rows.size())
                      ? Q(rows[static_cast<size_t>(row)].NameDatabase)
                      : QString());
  window.Index()->RunIndexMenuDialog([&] {
    dialog.exec();
    dialog.deleteDatabase = nullptr;
    // The file is already written, under the lock; the search grid is rebuilt from the rows as a
    // write of the registry does, which clears its selection.
    if (dialog.registryChanged()) window.SearchDb()->SetRows(BuildSearchRows(window.IndexDb()->Rows()));
  });

  if (!report.failure.isEmpty())
    Tell(window, "DeleteFailed", QObject::tr("The database %1 could not be deleted.").arg(report.title),
         report.failure);
  else if (!report.left.isEmpty())
    Tell(window, "DeleteFilesLeft",
         QObject::tr("The database %1 is deleted, but some of its files could not be removed:")
             .arg(report.title),
         report.left.join("\n"));
}

}  // namespace quelstor::gui
