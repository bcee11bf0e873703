// Delete Files: the confirmation a permanent deletion of found files would ask. No operation opens it
// in this version and its buttons do nothing; it exists so that it takes the chosen font.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quelstor::gui {

class TDeleteFilesMain : public QDialog {
  Q_OBJECT
 public:
  explicit TDeleteFilesMain(QWidget* parent = nullptr);

  QLabel* LabelSure;
  QLabel* LabelPermanently;
  QLabel* LabelNotTrash;
  QLabel* LabelUseTrash;
  QPushButton* BitBtnCancel;
  QPushButton* BitBtnOk;
};

}  // namespace quelstor::gui
