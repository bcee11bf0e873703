// A one-line label that never cuts its text at both ends: a text wider than the label ends in "…"
// (on the side its alignment reads from) and the whole text is its tooltip; a text that fits has no
// tooltip. text() stays the whole text. The cells of the Help page's tables are such labels.
#pragma once

#include <QLabel>

namespace quelstor::gui {

class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  // The text as drawn at the label's present width.
  QString ShownText() const;
  // Whether the whole text fits.
  bool Fits() const;

  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int Room() const;
};

}  // namespace quelstor::gui
