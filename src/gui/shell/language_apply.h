// Applying the UI text table to the windows: ChangeLanguage reads a language file and puts the
// current texts onto every control of the table below, found by object name, in the main window and
// in each dialog that exists. Texts that Parts read when they show them (status words, counter
// prefixes, hints) need nothing here: they are read from the table at that moment.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace quelstor::gui {

class TQELMain;

// Reads the language file `name` from the language folders and applies it. A name with no such file
// (also "Default") changes nothing, CurrentLanguage included. Returns whether a file was applied.
bool ChangeLanguage(TQELMain& main, const std::string& name);

// Puts the current texts onto the controls of every window, re-fits the search line and re-words the
// statuses of both database grids (step 4 to 6 of applying a language).
void ApplyTextsToWindows(TQELMain& main);

// The captions "On"/"Off" of the preview's and the tree browser's boxes follow their state.
void ShowOnOffCaptions(TQELMain& main);

// The folders searched for language files: the program folder's "lang" first, then the shipped ones
// known to the shell (none in a window made without CreateShellDialogs).
std::vector<std::string> LanguageFoldersOf(const TQELMain& main);

// The control `name` of `window` (the window itself for its own name); controls of other windows
// with the same name (every dialog has a "BitBtnOk") are not taken. nullptr when it does not exist.
QWidget* FindControl(QWidget* window, const QString& name);
// A window of the program by object name: the main window or one of its dialogs.
QWidget* FindWindow(TQELMain& main, const QString& name);

}  // namespace quelstor::gui
