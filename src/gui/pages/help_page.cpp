// The Help page: two inner pages (Basic, Search Files) above the note on language files. The tables
// of operators and examples on the inner pages are help_tables'.
#include "pages/help_page.h"

#include <QTabWidget>

#include "kit/widget_kit.h"
#include "pages/help_tables.h"

namespace quelstor::gui {

HelpPage::HelpPage(PageHost& host) : WindowPage(host, "HelpTabMain") {
  auto* layout = Column(this);
  PageControlHelp = new QTabWidget(this);
  PageControlHelp->setObjectName("PageControlHelp");
  TabSheetOperator = new QWidget;
  TabSheetOperator->setObjectName("TabSheetOperator");
  PageControlHelp->addTab(TabSheetOperator, "Basic");
  TabSheetSearch = new QWidget;
  TabSheetSearch->setObjectName("TabSheetSearch");
  PageControlHelp->addTab(TabSheetSearch, "Search Files");
  BuildHelpTables(TabSheetOperator, TabSheetSearch);
  Fill(layout, PageControlHelp);
  PanelTextUnicode = MakeTextPanel(this, "PanelTextUnicode",
                                   "You can add or modify the language of QEL. The language files are inside "
                                   "the folder \"lang\". The files are Unicode UTF8 Text",
                                   true, Qt::AlignCenter);
  PanelTextUnicode->setWordWrap(true);
  Dock(layout, PanelTextUnicode, 60);
}

}  // namespace quelstor::gui
