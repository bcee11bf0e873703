// Where the file and folder choosers of the dialogs open: in the folder where the user last chose
// something for the same purpose during this run, else in the user's home folder. Never in the folder
// the program happened to be started in (a source checkout, "/"), where an export archive would
// otherwise land. The places are kept for the run only: qel.ini has no line for them.
#pragma once

#include <QString>

namespace quelstor::gui {

enum class ChooserPurpose {
  kDatabaseFolder,  // the "+" buttons of New and Edit Database
  kExportArchive,   // the save dialog of Export
  kImportArchive,   // the open dialog of Import
};

// The folder a chooser for `purpose` opens in; the remembered one only while it still exists.
QString ChooserStartFolder(ChooserPurpose purpose);

// `chosen` is what the user took (a folder or a file); the folder it lies in is remembered, so the
// next chooser shows it beside its siblings. An empty text (cancelled) changes nothing.
void RememberChoice(ChooserPurpose purpose, const QString& chosen);

}  // namespace quelstor::gui
