#include "kit/program_icon.h"

// The icon is built into the window's static library; a static library's resources must be registered
// by hand (Q_INIT_RESOURCE cannot stand inside a namespace).
static void InitProgramResources() {
  Q_INIT_RESOURCE(quelstor);
}

namespace quelstor::gui {

QIcon ProgramIcon() {
  static const bool registered = (InitProgramResources(), true);
  (void)registered;
  // The installed theme icon wins, so a desktop that themes it shows the same one everywhere.
  return QIcon::fromTheme(QStringLiteral("quelstor"), QIcon(QStringLiteral(":/quelstor.svg")));
}

}  // namespace quelstor::gui
