/*
 * Asks before a database is deleted and runs the deletion through a callback the caller supplies.
 * The caller sets deleteDatabase, passes the title to FormShow and then runs exec(). Ok and Cancel
 * both close the dialog, and the outcome of the deletion travels in registry_changed_, not in the
 * dialog's result.
 */
#include "dialogs/delete_db_main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialog_fit.h"
#include "kit/qt_text.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

TDeleteDBMain::TDeleteDBMain(const UiText& texts, QWidget* parent) : QDialog(parent), texts_(texts) {
  setObjectName("DeleteDBMain");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle("Delete Database");

  PanelDelete = new QLabel(this);
  PanelDelete->setObjectName("PanelDelete");
  PanelDelete->setAlignment(Qt::AlignCenter);
  PanelDelete->setFrameShape(QFrame::StyledPanel);
  PanelDelete->setMinimumHeight(56);
  PanelDelete->setWordWrap(true);
  QFont bold = PanelDelete->font();
  bold.setBold(true);
  PanelDelete->setFont(bold);

  BitBtnCancel = new QPushButton(this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  BitBtnCancel->setDefault(true);  // a stray Enter must not delete
  BitBtnOk = new QPushButton(this);
  BitBtnOk->setObjectName("BitBtnOk");
  // Keeps Ok from becoming the default button when it takes the focus, so that mark stays on
  // Cancel.
  BitBtnOk->setAutoDefault(false);
  for (QPushButton* b : {BitBtnCancel, BitBtnOk}) b->setMinimumWidth(100);
  connect(BitBtnCancel, &QPushButton::clicked, this, &TDeleteDBMain::BitBtnCancelClick);
  connect(BitBtnOk, &QPushButton::clicked, this, &TDeleteDBMain::BitBtnOkClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtnCancel);
  buttons->addWidget(BitBtnOk);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PanelDelete);
  layout->addLayout(buttons);
  ApplyTexts();
  // Must follow the layout and the texts: the first fit measures them, and without a layout
  // FittedSize would just return 360 by 130.
  KeepFitted(this, QSize(360, 130));
}

void TDeleteDBMain::ApplyTexts() {
  setWindowTitle(Q(texts_.Text("vHlp1020")));
  BitBtnCancel->setText(Q(texts_.Text("vCap4130")));
  BitBtnOk->setText(Q(texts_.Text("vCap4140")));
}

void TDeleteDBMain::FormShow(const QString& database_title) {
  PanelDelete->setText(database_title);
  // The dialog can be shown again, and a Cancel must not report the change made by an earlier Ok.
  registry_changed_ = false;
  BitBtnCancel->setFocus();
}

void TDeleteDBMain::BitBtnOkClick() {
  registry_changed_ = false;
  // With no callback set, Ok only closes the dialog and the flag stays false.
  if (deleteDatabase) registry_changed_ = deleteDatabase();
  // Accepts even when the deletion answered false, so exec() alone does not tell whether the
  // registry changed.
  accept();
}

void TDeleteDBMain::BitBtnCancelClick() {
  reject();
}

}  // namespace quelstor::gui
