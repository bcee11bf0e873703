// Applying the UI text table to the windows: ChangeLanguage reads a language file and puts the
// current texts onto every control of the table below, found by object name, in the main window and
// in each dialog that exists. Texts that the window reads when it shows them (status words, counter
// prefixes, hints) need nothing here: they are read from the table at that moment.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace quelstor::gui {

class TQELMain;

// What the shell keeps beside the main window (a child object of it, found by type).
class ShellState : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The folder of the program file: its "lang" (or the installed data folder's) holds the shipped
  // language files, searched after the program folder's own "lang".
  std::string executable_folder;
};

ShellState* ShellOf(const TQELMain& main);

// Reads the language file `name` from the language folders and applies it. A name with no such file
// (also "Default") changes nothing, CurrentLanguage included. Returns whether a file was applied.
bool ChangeLanguage(TQELMain& main, const std::string& name);

// Puts the current texts onto the controls of every window, then re-fits the search line and the
// Setup and About links to the new lengths, and re-words the statuses of both database grids: a grid
// row holds its shown words, and they were written in the language before.
void ApplyTextsToWindows(TQELMain& main);

// The folders searched for language files: the program folder's "lang" first, then the shipped ones
// known to the shell (none in a window made without CreateShellDialogs).
std::vector<std::string> LanguageFoldersOf(const TQELMain& main);

// The control `name` of `window` (the window itself for its own name); controls of other windows
// with the same name (every dialog has a "BitBtnOk") are not taken. nullptr when it does not exist.
QWidget* FindControl(QWidget* window, const QString& name);
// A window of the program by object name: the main window or one of its dialogs.
QWidget* FindWindow(TQELMain& main, const QString& name);

}  // namespace quelstor::gui
