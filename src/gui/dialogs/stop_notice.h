// The two small notices shown instead of an operation that would clash with a running indexing run
// ("Please, Stop Index") or search ("Please, Stop Search"). Each has one button that closes it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quelstor {
class UiText;
}

namespace quelstor::gui {

class StopNotice : public QDialog {
  Q_OBJECT
 public:
  // Puts the current texts of the table onto the caption, the panel and the button.
  void ApplyTexts(const UiText& texts);
  void BitBtnOkClick();
  QLabel* PanelStop() const { return panel_stop_; }
  QPushButton* BitBtnOk() const { return bitbtn_ok_; }

 protected:
  // `caption_key` and `text_key` name the UI texts of the caption and of the panel.
  StopNotice(const char* object_name, const char* caption_key, const char* text_key, const UiText& texts,
             QWidget* parent);

 private:
  const char* caption_key_;
  const char* text_key_;
  QLabel* panel_stop_;
  QPushButton* bitbtn_ok_;
};

class TStopIndexMain : public StopNotice {
  Q_OBJECT
 public:
  explicit TStopIndexMain(const UiText& texts, QWidget* parent = nullptr);
};

class TStopSearchMain : public StopNotice {
  Q_OBJECT
 public:
  explicit TStopSearchMain(const UiText& texts, QWidget* parent = nullptr);
};

}  // namespace quelstor::gui
