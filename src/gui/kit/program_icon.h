// The program's icon (data/quelstor.svg, built into the program): the window's icon and the one the
// desktop entry names.
#pragma once

#include <QIcon>

namespace quelstor::gui {

QIcon ProgramIcon();

}  // namespace quelstor::gui
