#include "pages/window_page.h"

#include "main_window.h"

namespace quelstor::gui {

WindowPage::WindowPage(TQELMain& main, const char* object_name)
    : main_(main), folders_(main.Folders()), texts_(main.Texts()), format_(main.Format()), run_(main.Run()) {
  setObjectName(object_name);
}

bool WindowPage::WriteDataBases() {
  return main_.WriteDataBases();
}
void WindowPage::ShowStopIndex() {
  main_.ShowStopIndex();
}
void WindowPage::ShowStopSearch() {
  main_.ShowStopSearch();
}
void WindowPage::SetHint(const QString& text) {
  main_.SetHint(text);
}

}  // namespace quelstor::gui
