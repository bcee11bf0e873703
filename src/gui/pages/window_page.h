// What every page of the main window shares: the window's folders, texts, display format and run
// flags, and the services the window offers its pages (the registry write, the Stop notices, the
// hint). A page owns its controls as typed members and its handlers; the window holds the frame, the
// status bar and the wiring between the pages.
#pragma once

#include <QWidget>
#include <string>

#include "core/app_folders.h"
#include "core/display_format.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

class TQELMain;
struct RunState;

class WindowPage : public QWidget {
  Q_OBJECT
 public:
  WindowPage(TQELMain& main, const char* object_name);

 protected:
  // The window's shared services, in the words its handlers use.
  bool WriteDataBases();
  void ShowStopIndex();
  void ShowStopSearch();
  void SetHint(const QString& text);

  TQELMain& main_;
  const AppFolders& folders_;
  UiText& texts_;
  const DisplayFormat& format_;  // the window's format; SetFormat changes it in place
  RunState& run_;
};

}  // namespace quelstor::gui
