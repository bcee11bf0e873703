/*
 * Binds the host's shared services once, so the host must outlive the page.
 */
#include "pages/window_page.h"

namespace quelstor::gui {

WindowPage::WindowPage(PageHost& host, const char* object_name)
    : host_(host), folders_(host.Folders()), texts_(host.Texts()), words_(host.Words()), run_(host.Run()) {
  setObjectName(object_name);
}

}  // namespace quelstor::gui
