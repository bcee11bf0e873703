// TAboutMain, the About dialog: the program's name, version and program folder, two links (the
// project's page and the README) and the credits scrolling upward while the dialog is shown. It
// takes no language and no font from the settings.
#pragma once

#include <QDialog>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>

class QLabel;

namespace quelstor::gui {

// A box whose text moves up one pixel per tick and starts again from below when it has gone by.
class ScrollingText : public QWidget {
  Q_OBJECT
 public:
  explicit ScrollingText(QWidget* parent = nullptr);
  void SetLines(const QStringList& lines);
  void Start();
  void Stop();
  bool IsScrolling() const { return timer_.isActive(); }
  int Offset() const { return offset_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Step();
  int TextHeight() const;

  QStringList lines_;
  QTimer timer_;
  int offset_ = 0;
};

class TAboutMain : public QDialog {
  Q_OBJECT
 public:
  // `program_folder` is shown so the user knows where the catalogue lives; `executable_folder` is
  // where the installed README is looked for.
  TAboutMain(const std::string& program_folder, const std::string& executable_folder, QWidget* parent);

  void FormShow();
  void FormClose();
  void LabelWebQELClick();
  void LabelWebQELProClick();

  // The project's page, or the README when the build names no page.
  QUrl ProjectUrl() const;
  // The installed README (beside the program, or in the installed documentation folder); empty when
  // there is none.
  QUrl ReadmeUrl() const;

  // Opens a link; QDesktopServices::openUrl unless replaced (tests replace it).
  std::function<bool(const QUrl&)> openUrl;

  QLabel* LabelWebQEL;
  QLabel* LabelWebQELPro;
  ScrollingText* ScrollingCredits;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Open(const QUrl& url);
  std::string executable_folder_;
};

}  // namespace quelstor::gui
