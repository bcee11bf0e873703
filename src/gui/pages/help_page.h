// The Help page ("HelpTabMain"): two inner pages (Basic, Search Files) above the note on language
// files. The tables of operators and examples on the inner pages come with the hints.
#pragma once

#include "pages/window_page.h"

class QLabel;
class QTabWidget;

namespace quelstor::gui {

class HelpPage : public WindowPage {
  Q_OBJECT
 public:
  explicit HelpPage(PageHost& host);

  QTabWidget* PageControlHelp = nullptr;
  QWidget* TabSheetOperator = nullptr;
  QWidget* TabSheetSearch = nullptr;
  QLabel* PanelTextUnicode = nullptr;
};

}  // namespace quelstor::gui
