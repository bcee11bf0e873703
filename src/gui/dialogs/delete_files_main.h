// Delete Files: the confirmation before selected hits are deleted. Its own words are about the
// permanent deletion ("Ok"); beside them it offers the trash ("Move to Trash"), which is its default
// unless the user asked for the permanent deletion (Shift+Delete). Cancel deletes nothing.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quelstor::gui {

class TDeleteFilesMain : public QDialog {
  Q_OBJECT
 public:
  explicit TDeleteFilesMain(QWidget* parent = nullptr);

  enum Choice { kCancel = 0, kTrash = 1, kPermanent = 2 };
  // Shows the form modally for `count` entries, the trash or (with `permanent_first`) Ok as the
  // default button; answers the choice.
  int Ask(int count, bool permanent_first);
  // The line above the question, with %1 for the number of entries (set with the language).
  void SetCountText(const QString& pattern) { count_pattern_ = pattern; }

  QLabel* LabelSure;
  QLabel* LabelPermanently;
  QLabel* LabelNotTrash;
  QLabel* LabelUseTrash;
  QLabel* LabelCount;  // how many entries the choice is about
  QPushButton* BitBtnCancel;
  QPushButton* BitBtnTrash;
  QPushButton* BitBtnOk;

 private:
  QString count_pattern_ = QStringLiteral("Selected entries: %1");
};

}  // namespace quelstor::gui
