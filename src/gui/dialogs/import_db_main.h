// Import Database: a log box, a progress bar of the seven stages and Select Database/Close. The
// chosen archive is imported by the engine (transfer/import_archive.h), which adds its databases at
// the end of the registry on disk; the dialog shows the log lines and the stage, and tells its owner
// once the registry was rewritten so that the window shows the new rows at once.
//
// Busy from the choice of a file until the import has ended: Select Database does nothing, the
// dialog cannot be closed (Close, Escape, the window's close button, Alt+F4).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "core/app_folders.h"
#include "core/display_format.h"
#include "shell/ui_text.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quelstor::gui {

class TQELMain;

class TImporDBMain : public QDialog {
  Q_OBJECT
 public:
  // The references must outlive the dialog.
  TImporDBMain(const AppFolders& folders, const UiText& texts, const DisplayFormat& fmt,
               QWidget* parent = nullptr);

  bool Busy() const { return busy_; }

  // The open dialog; returns the chosen archive or an empty text when cancelled. Replaceable so that
  // tests need no user.
  std::function<QString()> chooseOpenFile;
  // Called after an import rewrote the registry (the owner reloads its grids there).
  std::function<void()> registryWritten;

  void ApplyTexts();

  void FormShow();
  void BitBtnSelectDBClick();
  void BitBtnCloseClick();

  QPlainTextEdit* MemoLog;
  QProgressBar* ProgressBarImport;
  QPushButton* BitBtnSelectDB;
  QPushButton* BitBtnClose;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;   // FormCloseQuery
  void keyPressEvent(QKeyEvent* event) override;  // FormKeyDown
  void reject() override;

 private:
  QString ChooseOpenFile();
  void Log(const std::string& line);

  const AppFolders& folders_;
  const UiText& texts_;
  const DisplayFormat& fmt_;
  bool busy_ = false;
};

// The Import button of the Index Menu page: refused with the Stop notice of a running indexing run
// or search; otherwise the dialog opens while the schedule waits, and every import it makes reloads
// the window's grids from the registry file.
void RunImportDialog(TQELMain& main);

}  // namespace quelstor::gui
