// What the Export and Import dialogs share: a read-only log box that shows the engine's lines as
// they come, letting the event loop run after each one, and a busy state during which the dialog
// cannot be closed (its Close button, Escape, the window's close button, Alt+F4 are all refused).
#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QPlainTextEdit;

namespace quelstor::gui {

class BusyLogDialog : public QDialog {
  Q_OBJECT
 public:
  bool Busy() const { return busy_; }

  // Runs each time the program shows the dialog (not when the window system shows it again).
  virtual void FormShow() = 0;

  QPlainTextEdit* MemoLog;

 protected:
  explicit BusyLogDialog(QWidget* parent);

  // Idle, the log holding only `first_line`.
  void StartIdle(const QString& first_line);
  // One line at the end of the log, scrolled into view and painted before the engine goes on.
  void Log(const std::string& line);
  // The Close button: the dialog goes unless it is busy.
  void CloseUnlessBusy();

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;   // FormCloseQuery
  void keyPressEvent(QKeyEvent* event) override;  // FormKeyDown
  void reject() override;

  bool busy_ = false;
};

}  // namespace quelstor::gui
