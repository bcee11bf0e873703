/*
 * Paints a pill in one of two palette colours; setting the state it already has costs no repaint.
 */
#include "kit/lamp.h"

#include <QPainter>

namespace quelstor::gui {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {}

void Lamp::SetWorking(bool working) {
  if (working == working_) return;
  working_ = working;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette().color(QPalette::Dark), 1));
  p.setBrush(palette().color(working_ ? QPalette::Highlight : QPalette::Light));
  // Half a pixel in on each side keeps the 1-pixel outline inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = std::min(r.width(), r.height()) / 2.0;
  p.drawRoundedRect(r, radius, radius);
}

}  // namespace quelstor::gui
