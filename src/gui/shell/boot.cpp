/*
 * Builds the database dialogs, loads texts, databases and settings into the windows, and reports a
 * damaged registry. CreateDatabaseDialogs has to run before LoadAtStartUp, or the settings would
 * find no dialogs to reach. The problems LoadAtStartUp returns are meant for ShowLoadProblems.
 */
#include "shell/boot.h"

#include <QMessageBox>

#include "core/registry.h"
#include "dialogs/edit_db_main.h"
#include "dialogs/export_db_main.h"
#include "dialogs/import_db_main.h"
#include "dialogs/new_db_main.h"
#include "kit/qt_text.h"
#include "main_window.h"
#include "shell/settings_apply.h"

namespace quelstor::gui {

void CreateDatabaseDialogs(TQELMain& main) {
  auto* new_db = new TNewDBMain(main.Inventory(), main.Words(), &main);
  auto* edit_db = new TEditDBMain(main.Inventory(), main.Words(), &main);
  main.AttachDatabaseDialogs(new_db, edit_db);
  // Made now, with the others, so that the settings and the language read at start-up reach them.
  new TExportDBMain(main.Folders(), main.Texts(), &main);
  // Neither this dialog nor the export one is handed over; their parent, the main window, keeps
  // and deletes them.
  new TImporDBMain(main.Folders(), main.Words(), &main);
}

std::vector<std::string> LoadAtStartUp(TQELMain& main) {
  main.ResetLang();
  std::vector<std::string> problems = main.ReadDataBases();
  ReadIni(main);  // language, font, window and column layout, check marks
  return problems;
}

void ShowLoadProblems(TQELMain& main, const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  QString details;
  for (const auto& p : problems) details += "\u2022 " + Q(p) + "\n";
  // On the heap because show() returns at once and the box outlives this function;
  // WA_DeleteOnClose frees it.
  auto* box = new QMessageBox(QMessageBox::Warning, main.windowTitle(),
                              QObject::tr("The list of databases %1 is damaged. The databases that could "
                                          "be read are shown; the next save rewrites the file.")
                                  .arg(Q(main.Folders().databases + std::string(kRegistryFileName))),
                              QMessageBox::Ok, &main);
  box->setObjectName("RegistryProblems");
  box->setInformativeText(details.trimmed());
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

}  // namespace quelstor::gui
