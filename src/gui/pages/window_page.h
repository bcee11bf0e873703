// What a page of the main window may ask of the window it sits in (PageHost), and the base every
// page shares (WindowPage). A page owns its controls as typed members and its handlers; it sees the
// window only through PageHost, never its frame or the other pages, so a page can be read, built and
// tested on its own. The window implements PageHost and does the wiring between the pages.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "core/app_folders.h"
#include "core/database_options_file.h"
#include "core/registry_update.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

// The flags and names every long operation and every handler that could clash with one consult.
// The flags live on the UI thread and only handlers there read or change them. A long operation lets
// the event loop run inside the handler that started it (a search runs on a thread of its own and
// reports to the UI thread: search_page_run.cpp), so any handler may be entered while one is under
// way; these flags are how they see each other.
struct RunState {
  bool indexing = false;           // an indexing run is under way; BitBtnIndexDB is its Stop
  bool search = false;             // a search is under way; BitBtnSearch is its Stop
  bool index_menu_dialog = false;  // New/Edit/Delete/Import/Export is open: the schedule waits
  bool registry_changed = false;   // a database dialog changed rows; the registry must be written
  bool scheduled_run = false;      // the schedule check started the run under way
  std::string current_index_name;  // RealName of the database being indexed; the search skips it
  bool scan_idle = true;           // the folder walk is not inside a folder
  bool timer_phase = false;        // alternates the ticks of TimerIndex (lamp / row status)
};

class PageHost {
 public:
  // The program folder, the text table, the words the pages show codes and values with (the table's
  // texts and the desktop's locale), and the run flags they share.
  virtual const AppFolders& Folders() const = 0;
  virtual UiText& Texts() = 0;
  virtual const TableWords& Words() const = 0;
  virtual RunState& Run() = 0;

  // The registry file (Databases.ini), shared with other processes. A failure is shown to the user
  // by the window and answered as false.
  // Writes the registry grid's rows and lists them for searching again (the search ticks stay).
  virtual bool WriteDataBases() = 0;
  // Applies a change to the file as it is on disk, under its lock; the grids then show the file.
  virtual bool ApplyRegistryChange(const RegistryChange& change) = 0;
  // The same for a change that also sets per-database options: rows and options land in one swap.
  virtual bool ApplyRegistryOptionsChange(const RegistryOptionsChange& change) = 0;
  // Takes the file into the grids when another process changed it (not while busy).
  virtual bool RefreshRegistry() = 0;

  // The notices shown instead of an action that would clash with a run under way.
  virtual void ShowStopIndex() = 0;
  virtual void ShowStopSearch() = 0;
  // The captions "On"/"Off" of the preview's and the tree browser's boxes follow their state.
  virtual void ShowOnOffCaptions() = 0;
  // A page's word to the user in the hint panel (replaced by the next hint, as any other).
  virtual void SetHint(const QString& text) = 0;
  // The window: the parent and the title of a page's messages and dialogs.
  virtual QWidget& Window() = 0;

  // What one page needs of the other. RealName of the database whose index files are being written
  // (empty otherwise): a search skips it.
  virtual const std::string& CurrentIndexName() = 0;
  // The registry rows listed in the Search page's grid of databases (ticks kept by RealName).
  virtual void ListForSearch(const std::vector<TDatabaseEntry>& registry_rows) = 0;
  // No database is left: the Search page's databases, results and counters are emptied.
  virtual void ForgetSearchResults() = 0;

 protected:
  ~PageHost() = default;
};

class WindowPage : public QWidget {
  Q_OBJECT
 public:
  WindowPage(PageHost& host, const char* object_name);

 protected:
  // The window's services, in the words the handlers use.
  bool WriteDataBases() { return host_.WriteDataBases(); }
  void ShowStopIndex() { host_.ShowStopIndex(); }
  void ShowStopSearch() { host_.ShowStopSearch(); }

  PageHost& host_;
  const AppFolders& folders_;
  UiText& texts_;
  const TableWords& words_;
  RunState& run_;
};

}  // namespace quelstor::gui
