/*
 * Asks what to do with the selected entries: cancel, move them to the trash or delete them
 * permanently. Ask fills in the count, picks the default button and runs the dialog; the button
 * pressed ends it with a Choice value, which Ask returns. Nothing is deleted here, so the caller
 * must act on the answer.
 */
#include "dialogs/delete_files_main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialog_fit.h"

namespace quelstor::gui {

namespace {
QLabel* CentredLabel(QWidget* parent, const char* name, const char* text, bool bold) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}
}  // namespace

TDeleteFilesMain::TDeleteFilesMain(QWidget* parent) : QDialog(parent) {
  setObjectName("DeleteFilesMain");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle("Delete Files");
  LabelSure = CentredLabel(this, "LabelSure", "You Sure?", true);
  LabelPermanently =
      CentredLabel(this, "LabelPermanently", "This Option Deletes Files and Folders Permanently!", true);
  LabelNotTrash = CentredLabel(this, "LabelNotTrash", "( Not Going to Trash )", false);
  LabelUseTrash =
      CentredLabel(this, "LabelUseTrash", "Use Drag and Drop or Context Menu to Delete to the Trash", false);
  LabelCount = CentredLabel(this, "LabelCount", "", false);
  BitBtnCancel = new QPushButton("Cancel", this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  BitBtnTrash = new QPushButton("Move to Trash", this);
  BitBtnTrash->setObjectName("BitBtnTrash");
  BitBtnOk = new QPushButton("Ok", this);
  BitBtnOk->setObjectName("BitBtnOk");
  for (QPushButton* b : {BitBtnCancel, BitBtnTrash, BitBtnOk}) {
    // The default mark must not follow the focus, because Ask decides on each call which button
    // carries it.
    b->setAutoDefault(false);
    b->setMinimumWidth(100);
  }
  // The code given to done() is what exec() returns. Escape and the window's close button end with
  // QDialog::Rejected, which is 0, so kCancel must stay 0 for them to count as Cancel.
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { done(kCancel); });
  connect(BitBtnTrash, &QPushButton::clicked, this, [this] { done(kTrash); });
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { done(kPermanent); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtnCancel);
  buttons->addWidget(BitBtnTrash);
  buttons->addWidget(BitBtnOk);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  // The order of this list is the order on screen, with the count on top although it was created
  // last.
  for (QLabel* l : {LabelCount, LabelSure, LabelPermanently, LabelNotTrash, LabelUseTrash})
    layout->addWidget(l);
  layout->addLayout(buttons);
  KeepFitted(this, QSize(440, 190));
}

int TDeleteFilesMain::Ask(int count, bool permanent_first) {
  // Replaces %1 in the pattern, so a count of 3 gives "Selected entries: 3" with the initial text.
  LabelCount->setText(count_pattern_.arg(count));
  QPushButton* first = permanent_first ? BitBtnOk : BitBtnTrash;
  // Both buttons are set on each call, since the previous one may have put the default mark on the
  // other.
  first->setDefault(true);
  (permanent_first ? BitBtnTrash : BitBtnOk)->setDefault(false);
  first->setFocus();
  return exec();
}

}  // namespace quelstor::gui
