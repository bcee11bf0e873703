#include "help_page.h"

#include <QTabWidget>

#include "widget_kit.h"

namespace quelstor::gui {

HelpPage::HelpPage(TQELMain& main) : WindowPage(main, "HelpTabMain") {
  auto* layout = Column(this);
  PageControlHelp = new QTabWidget(this);
  PageControlHelp->setObjectName("PageControlHelp");
  TabSheetOperator = new QWidget;
  TabSheetOperator->setObjectName("TabSheetOperator");
  PageControlHelp->addTab(TabSheetOperator, "Basic");
  TabSheetSearch = new QWidget;
  TabSheetSearch->setObjectName("TabSheetSearch");
  PageControlHelp->addTab(TabSheetSearch, "Search Files");
  Fill(layout, PageControlHelp);
  PanelTextUnicode = MakeTextPanel(this, "PanelTextUnicode",
                                   "You can add or modify the language of QEL. The language files are inside "
                                   "the folder \"Lang\". The files are Unicode UTF8 Text",
                                   true, Qt::AlignCenter);
  PanelTextUnicode->setWordWrap(true);
  Dock(layout, PanelTextUnicode, 60);
}

}  // namespace quelstor::gui
