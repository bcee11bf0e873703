/*
 * Builds a modal message with one Ok button; the two derived notices differ only in object name,
 * caption key and panel key. The base keeps the keys instead of the finished texts, so ApplyTexts
 * can look them up again whenever the texts change.
 */
#include "dialogs/stop_notice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialog_fit.h"
#include "kit/qt_text.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

// The key pointers are stored without copying the characters, so they must stay valid as long as
// the dialog. The string literals passed by the derived classes do.
StopNotice::StopNotice(const char* object_name, const char* caption_key, const char* text_key,
                       const UiText& texts, QWidget* parent)
    : QDialog(parent), caption_key_(caption_key), text_key_(text_key) {
  setObjectName(object_name);
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  panel_stop_ = new QLabel(this);
  panel_stop_->setObjectName("PanelStop");
  panel_stop_->setAlignment(Qt::AlignCenter);
  panel_stop_->setFrameShape(QFrame::StyledPanel);
  panel_stop_->setMinimumHeight(48);
  QFont f = panel_stop_->font();
  f.setBold(true);
  panel_stop_->setFont(f);

  bitbtn_ok_ = new QPushButton(this);
  bitbtn_ok_->setObjectName("BitBtnOk");
  bitbtn_ok_->setDefault(true);
  bitbtn_ok_->setMinimumWidth(90);
  connect(bitbtn_ok_, &QPushButton::clicked, this, &StopNotice::BitBtnOkClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_stop_);
  layout->addWidget(bitbtn_ok_, 0, Qt::AlignHCenter);
  // Must come after the label and the button are created, because ApplyTexts writes to both.
  ApplyTexts(texts);
  KeepFitted(this, QSize(260, 120));
}

void StopNotice::ApplyTexts(const UiText& texts) {
  setWindowTitle(Q(texts.Text(caption_key_)));
  panel_stop_->setText(Q(texts.Text(text_key_)));
  bitbtn_ok_->setText(Q(texts.Text("vCap4140")));
}

void StopNotice::BitBtnOkClick() {
  accept();
}

TStopIndexMain::TStopIndexMain(const UiText& texts, QWidget* parent)
    : StopNotice("StopIndexMain", "vCap1055", "vCap4180", texts, parent) {}

TStopSearchMain::TStopSearchMain(const UiText& texts, QWidget* parent)
    : StopNotice("StopSearchMain", "vCap0105", "vCap4190", texts, parent) {}

}  // namespace quelstor::gui
