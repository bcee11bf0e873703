// Small builders for the window's static layout: panels docked to an edge (a fixed height or width
// in a box layout) or filling the rest ("client"), and named controls.
#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace quelstor::gui {

// A panel; `border` gives it the single line frame.
QFrame* MakePanel(QWidget* parent, const char* name, bool border = false);
// A panel that shows one line of text (the counters, the titles, the hint panel). A text wider than
// the panel (a longer language, a large font) ends in "…" and shows whole as a tooltip, rather than
// being cut at both ends.
QLabel* MakeTextPanel(QWidget* parent, const char* name, const QString& text, bool border,
                      Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text);

// A box layout without spacing on `panel`.
QVBoxLayout* Column(QWidget* panel, int margin = 0);
QHBoxLayout* Row(QWidget* panel, int margin = 0);

// Docks `w` in `layout` with a fixed size along the layout's direction (top/bottom in a column,
// left/right in a row).
QWidget* Dock(QBoxLayout* layout, QWidget* w, int size);
// Lets `w` fill what its box layout leaves.
QWidget* Fill(QBoxLayout* layout, QWidget* w);
// Turns a docked panel into one that fills its layout's rest.
void MakeFill(QWidget* w);

}  // namespace quelstor::gui
