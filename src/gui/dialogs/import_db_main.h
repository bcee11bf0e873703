// Import Database: a log box, a progress bar of the seven stages and Select Database/Close. The
// chosen archive is imported by the engine (transfer/import_archive.h), which adds its databases at
// the end of the registry on disk; the dialog shows the log lines and the stage, and tells its owner
// once the registry was rewritten so that the window shows the new rows at once.
//
// Busy from the choice of a file until the import has ended: Select Database does nothing, the
// dialog cannot be closed (Close, Escape, the window's close button, Alt+F4).
#pragma once

#include <QString>
#include <functional>

#include "core/app_folders.h"
#include "shell/table_words.h"
#include "dialogs/busy_log_dialog.h"
#include "shell/ui_text.h"

class QProgressBar;
class QPushButton;

namespace quelstor::gui {

class TImporDBMain : public BusyLogDialog {
  Q_OBJECT
 public:
  // The references must outlive the dialog.
  TImporDBMain(const AppFolders& folders, const TableWords& words,
               QWidget* parent = nullptr);

  // The open dialog; returns the chosen archive or an empty text when cancelled. Replaceable so that
  // tests need no user.
  std::function<QString()> chooseOpenFile;
  // Called after an import rewrote the registry (the owner reloads its grids there).
  std::function<void()> registryWritten;

  void ApplyTexts();

  void FormShow() override;
  void BitBtnSelectDBClick();
  void BitBtnCloseClick();

  QProgressBar* ProgressBarImport;
  QPushButton* BitBtnSelectDB;
  QPushButton* BitBtnClose;

 private:
  QString ChooseOpenFile();

  const AppFolders& folders_;
  const TableWords& words_;
  const UiText& texts_;
};

}  // namespace quelstor::gui
