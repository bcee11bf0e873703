/*
 * Turns a drag into a fixed size for the target panel: the press records the pointer and the
 * panel's size, and each move computes the new size from those two. Without a target both do
 * nothing.
 */
#include "kit/splitter_bar.h"

#include <QMouseEvent>

namespace quelstor::gui {

SplitterBar::SplitterBar(Qt::Orientation orientation, QWidget* parent)
    : QFrame(parent), orientation_(orientation) {
  setCursor(orientation == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
  if (orientation == Qt::Vertical)
    setFixedHeight(11);
  else
    setFixedWidth(11);
}

void SplitterBar::mousePressEvent(QMouseEvent* e) {
  if (!target_ || e->button() != Qt::LeftButton) return;
  // Global, because the bar itself moves as the panel is resized.
  const QPoint p = e->globalPosition().toPoint();
  press_pos_ = orientation_ == Qt::Vertical ? p.y() : p.x();
  press_size_ = orientation_ == Qt::Vertical ? target_->height() : target_->width();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* e) {
  if (!target_ || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint p = e->globalPosition().toPoint();
  // Pressed at 400 with size 200, a move to 350 gives 150; a move to 150 gives 0, not -50.
  const int size = std::max(0, press_size_ + (orientation_ == Qt::Vertical ? p.y() : p.x()) - press_pos_);
  if (orientation_ == Qt::Vertical)
    target_->setFixedHeight(size);
  else
    target_->setFixedWidth(size);
}

}  // namespace quelstor::gui
