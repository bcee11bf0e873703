// A splitter bar between two docked panels: dragging it changes the height (or width) of the panel
// docked before it, the panel after it takes the rest.
#pragma once

#include <QFrame>
#include <QPointer>

namespace quelstor::gui {

class SplitterBar : public QFrame {
  Q_OBJECT
 public:
  // `orientation` is the direction the bar moves in: Qt::Vertical for a bar between a top panel
  // and the one below it, Qt::Horizontal for a bar between a left panel and the one right of it.
  SplitterBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  // The panel whose size follows the bar.
  void SetTarget(QWidget* target) { target_ = target; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  Qt::Orientation orientation_;
  QPointer<QWidget> target_;
  int press_pos_ = 0;
  int press_size_ = 0;
};

}  // namespace quelstor::gui
