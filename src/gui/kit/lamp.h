// A work lamp: a small rounded rectangle, filled with the highlight colour while its operation works
// and with the 3-D light colour at rest. It never blinks by itself.
#pragma once

#include <QWidget>

namespace quelstor::gui {

class Lamp : public QWidget {
  Q_OBJECT
 public:
  explicit Lamp(QWidget* parent = nullptr);

  void SetWorking(bool working);
  bool Working() const { return working_; }

  QSize sizeHint() const override { return {40, 14}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool working_ = false;
};

}  // namespace quelstor::gui
