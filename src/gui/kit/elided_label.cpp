#include "kit/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <algorithm>

namespace quelstor::gui {

int ElidedLabel::Room() const {
  return std::max(0, contentsRect().width() - 2 * margin() - std::max(0, indent()));
}

bool ElidedLabel::Fits() const {
  return fontMetrics().horizontalAdvance(text()) <= Room();
}

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, Room());
}

// The label may be made narrower than its text: the text is then elided, not the layout pushed.
QSize ElidedLabel::minimumSizeHint() const {
  QSize s = QLabel::minimumSizeHint();
  s.setWidth(std::min(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2 * margin() +
                                     frameWidth() * 2 + std::max(0, indent())));
  return s;
}

bool ElidedLabel::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    if (Fits() && toolTip().isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), toolTip().isEmpty() ? text() : toolTip(), this);
    return true;
  }
  return QLabel::event(e);
}

void ElidedLabel::paintEvent(QPaintEvent* e) {
  if (Fits() || textFormat() == Qt::RichText || wordWrap()) return QLabel::paintEvent(e);
  // The frame as QLabel draws it, then the text cut at the right end: an elided text fills its room,
  // so a centred or right-aligned caption reads from its start.
  QFrame::paintEvent(e);
  QPainter painter(this);
  const int indent = std::max(0, this->indent());
  QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  room.setLeft(room.left() + ((alignment() & Qt::AlignRight) ? 0 : indent));
  room.setRight(room.right() - ((alignment() & Qt::AlignRight) ? indent : 0));
  QStyleOption option;
  option.initFrom(this);
  style()->drawItemText(&painter, room, Qt::AlignLeft | (alignment() & Qt::AlignVertical_Mask),
                        option.palette, isEnabled(), ShownText(), foregroundRole());
}

}  // namespace quelstor::gui
