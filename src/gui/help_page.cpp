// The Help page: two inner pages (Basic, Search Files) above the note on language files. The tables
// of operators and examples on the inner pages are help_tables'.
#include <QTabWidget>

#include "help_tables.h"
#include "main_window.h"
#include "widget_kit.h"

namespace quelstor::gui {

QWidget* TQELMain::BuildHelpPage() {
  auto* page = new QWidget;
  auto* layout = Column(page);
  auto* pages = new QTabWidget(page);
  pages->setObjectName("PageControlHelp");
  auto* basic = new QWidget;
  basic->setObjectName("TabSheetOperator");
  pages->addTab(basic, "Basic");
  auto* search = new QWidget;
  search->setObjectName("TabSheetSearch");
  pages->addTab(search, "Search Files");
  BuildHelpTables(basic, search);
  Fill(layout, pages);
  QLabel* note = MakeTextPanel(page, "PanelTextUnicode",
                               "You can add or modify the language of QEL. The language files are inside the "
                               "folder \"lang\". The files are Unicode UTF8 Text",
                               true, Qt::AlignCenter);
  note->setWordWrap(true);
  Dock(layout, note, 60);
  return page;
}

}  // namespace quelstor::gui
