/*
 * Keeps one Setup and one About dialog for the main window: each getter looks for a direct child
 * of that type before it creates one, so start-up and the link clicks share the same objects. The
 * clicks then run them modally.
 */
#include "shell/shell_dialogs.h"

#include "main_window.h"
#include "shell/about_main.h"
#include "shell/hints.h"
#include "shell/language_apply.h"
#include "shell/setup_main.h"

namespace quelstor::gui {

void CreateShellDialogs(TQELMain& main, const std::string& executable_folder) {
  ShellState* shell = ShellOf(main);
  if (!shell) shell = new ShellState(&main);
  // Stored before AboutDialog runs below, because the folder is read only when that dialog is
  // constructed; an existing dialog is returned unchanged.
  shell->executable_folder = executable_folder;
  SetupDialog(main);
  AboutDialog(main);
  InstallHints(main);
}

TSetupMain* SetupDialog(TQELMain& main) {
  if (auto* setup = main.findChild<TSetupMain*>(QString(), Qt::FindDirectChildrenOnly)) return setup;
  return new TSetupMain(main);
}

TAboutMain* AboutDialog(TQELMain& main) {
  if (auto* about = main.findChild<TAboutMain*>(QString(), Qt::FindDirectChildrenOnly)) return about;
  const ShellState* shell = ShellOf(main);
  return new TAboutMain(main.Folders().program, shell ? shell->executable_folder : std::string(), &main);
}

void TQELMain::StaticTextSetupClick() {
  ShowSetupDialog(*this);
}

void TQELMain::StaticTextAboutClick() {
  ShowAboutDialog(*this);
}

void ShowSetupDialog(TQELMain& main) {
  SetupDialog(main)->exec();
}

void ShowAboutDialog(TQELMain& main) {
  AboutDialog(main)->exec();
}

}  // namespace quelstor::gui
