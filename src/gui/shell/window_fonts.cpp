#include "shell/window_fonts.h"

#include <QFont>
#include <QWidget>

#include "main_window.h"
#include "pages/search_page.h"
#include "shell/language_apply.h"

namespace quelstor::gui {

namespace {

// The windows whose font follows the settings (the About dialog never does).
const char* const kStartUpFontTargets[] = {"QELMain",     "SetupMain",     "NewDBMain",
                                           "EditDBMain",  "DeleteDBMain",  "ExportDBMain",
                                           "ImporDBMain", "StopIndexMain", "StopSearchMain"};
const char* const kSetupFontTargets[] = {"QELMain",         "VSTreeView",   "SetupMain",  "DeleteDBMain",
                                         "DeleteFilesMain", "NewDBMain",    "EditDBMain", "ImporDBMain",
                                         "ExportDBMain",    "StopIndexMain"};

template <class Change>
void ChangeFonts(TQELMain& main, FontTargets targets, Change change) {
  auto apply = [&](const char* name) {
    QWidget* w = FindWindow(main, QString::fromLatin1(name));
    if (!w) w = FindControl(&main, QString::fromLatin1(name));
    if (!w) return;
    QFont f = w->font();
    change(f);
    w->setFont(f);
  };
  if (targets == FontTargets::kStartUp)
    for (const char* n : kStartUpFontTargets) apply(n);
  else
    for (const char* n : kSetupFontTargets) apply(n);
  main.PlaceTopRightLinks();
  main.Search()->PanelListFilesResize();  // the result buttons follow their captions
}

}  // namespace

void ApplyFontName(TQELMain& main, const QString& family, FontTargets targets) {
  ChangeFonts(main, targets, [&](QFont& f) { f.setFamily(family); });
}

void ApplyFontSize(TQELMain& main, int points, FontTargets targets) {
  if (points <= 0) return;  // no font has such a size; the text is kept as the setting all the same
  ChangeFonts(main, targets, [&](QFont& f) { f.setPointSize(points); });
}

}  // namespace quelstor::gui
