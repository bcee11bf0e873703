/*
 * Builds named widgets and box layouts, then places widgets in them. Column or Row installs the
 * layout on a panel; Dock and Fill append to it, so the order of calls is the order on screen.
 * Docked widgets have stretch 0 and a fixed size, filling ones share the rest with stretch 1.
 */
#include "kit/widget_kit.h"

#include "kit/elided_label.h"

namespace quelstor::gui {

QFrame* MakePanel(QWidget* parent, const char* name, bool border) {
  auto* p = new QFrame(parent);
  p->setObjectName(name);
  if (border) p->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  return p;
}

QLabel* MakeTextPanel(QWidget* parent, const char* name, const QString& text, bool border,
                      Qt::Alignment align) {
  auto* l = new ElidedLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(align);
  if (border) l->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  l->setMinimumWidth(0);
  // Ignoring the text's own width keeps a long caption from widening the panel or the window.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // In a dialog, a push button is otherwise auto-default and may be pressed by Enter.
  b->setAutoDefault(false);
  return b;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return c;
}

QVBoxLayout* Column(QWidget* panel, int margin) {
  auto* l = new QVBoxLayout(panel);
  l->setContentsMargins(margin, margin, margin, margin);
  l->setSpacing(0);
  return l;
}

QHBoxLayout* Row(QWidget* panel, int margin) {
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(margin, margin, margin, margin);
  l->setSpacing(0);
  return l;
}

QWidget* Dock(QBoxLayout* layout, QWidget* w, int size) {
  if (layout->direction() == QBoxLayout::TopToBottom || layout->direction() == QBoxLayout::BottomToTop)
    w->setFixedHeight(size);
  else
    w->setFixedWidth(size);
  layout->addWidget(w, 0);
  return w;
}

QWidget* Fill(QBoxLayout* layout, QWidget* w) {
  layout->addWidget(w, 1);
  return w;
}

// Undoes Dock: the fixed size is lifted in both directions first, since stretch alone could not
// grow the widget past it. The stretch is set only when the parent's own layout is a box layout;
// with no parent just the limits change.
void MakeFill(QWidget* w) {
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (auto* box = qobject_cast<QBoxLayout*>(w->parentWidget() ? w->parentWidget()->layout() : nullptr))
    box->setStretchFactor(w, 1);
}

}  // namespace quelstor::gui
