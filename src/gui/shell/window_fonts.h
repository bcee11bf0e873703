// The font of the windows: the family and the size saved in qel.ini, or chosen in Setup, applied to
// the main window and the dialogs that follow it. The two occasions reach different sets of windows.
#pragma once

#include <QString>

namespace quelstor::gui {

class TQELMain;

// The two sets of windows that take the font: the saved one at start-up, the one chosen in Setup.
enum class FontTargets { kStartUp, kSetup };
void ApplyFontName(TQELMain& main, const QString& family, FontTargets targets);
// A size of 0 or less changes nothing.
void ApplyFontSize(TQELMain& main, int points, FontTargets targets);

}  // namespace quelstor::gui
