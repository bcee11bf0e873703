#include "dialogs/dialog_fit.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace quelstor::gui {

namespace {

// Refits its dialog on the events after which the layout may need another size.
class FitKeeper : public QObject {
 public:
  FitKeeper(QWidget* dialog, QSize drawn) : QObject(dialog), dialog_(dialog), drawn_(drawn) {}

  void Fit() {
    const QSize size = FittedSize(*dialog_, drawn_);
    if (dialog_->minimumSize() != size || dialog_->maximumSize() != size) dialog_->setFixedSize(size);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_) {
      switch (event->type()) {
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutRequest:
          Fit();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  QWidget* dialog_;
  QSize drawn_;
};

}  // namespace

QSize FittedSize(const QWidget& dialog, QSize drawn) {
  QLayout* layout = dialog.layout();
  if (!layout) return drawn;
  // What the layout cannot do without: every text whole. The memos and grids, which would like more,
  // take what the drawn size leaves them. A word-wrapped text needs the height it wraps to at the
  // width the dialog gets.
  const QSize least = layout->totalMinimumSize();
  const int width = std::max(drawn.width(), least.width());
  int height = least.height();
  if (layout->hasHeightForWidth()) height = std::max(height, layout->totalHeightForWidth(width));
  return {width, std::max(drawn.height(), height)};
}

void KeepFitted(QWidget* dialog, QSize drawn) {
  auto* keeper = new FitKeeper(dialog, drawn);
  dialog->installEventFilter(keeper);
  keeper->Fit();
}

}  // namespace quelstor::gui
