// The hint panel: when the mouse comes onto a control of the table, PanelHelpInfo shows that
// control's hint in the current language (or nothing, for the frames and the window itself); the
// page control also clears it when the mouse leaves it. A hint stays until another control replaces
// it, the page changes, or a language is applied.
//
// A control is a widget with an objectName of its own; Qt's inner parts of a widget (a combo box's
// line edit, a grid's viewport, the tab strip) count as their owner. Qt sends no "enter" to a widget
// the mouse comes back to from one of its children, so that case is taken from the "leave" of the
// child: when no control was entered after it, the control under the mouse shows its hint.
#pragma once

#include <QString>
#include <optional>

namespace quelstor::gui {

class TQELMain;

// Installs the hints on every control of the main window.
void InstallHints(TQELMain& main);

// The key of a control's hint: an empty key clears the panel; nullopt for a control without a hint.
std::optional<QString> HintKeyOf(const QString& control);

}  // namespace quelstor::gui
