/*
 * Holds a modal dialog open while busy_ is true and shows log lines as they arrive. Log runs the
 * event loop, so a close request can reach the handlers below in the middle of the work, and each
 * of them checks for it.
 */
#include "dialogs/busy_log_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "kit/qt_text.h"

namespace quelstor::gui {

BusyLogDialog::BusyLogDialog(QWidget* parent) : QDialog(parent), MemoLog(new QPlainTextEdit(this)) {
  setModal(true);
  MemoLog->setObjectName("MemoLog");
  MemoLog->setReadOnly(true);
  // Past 100000 lines the oldest are dropped from the top, which bounds the memory of a long run.
  MemoLog->setMaximumBlockCount(100000);
}

void BusyLogDialog::StartIdle(const QString& first_line) {
  busy_ = false;
  MemoLog->clear();
  MemoLog->appendPlainText(first_line);
}

void BusyLogDialog::Log(const std::string& line) {
  MemoLog->appendPlainText(Q(line));
  MemoLog->verticalScrollBar()->setValue(MemoLog->verticalScrollBar()->maximum());
  MemoLog->repaint();
  // Queued clicks and keys are handled inside this call, so a caller must expect slots of its own
  // dialog to run before Log returns.
  QCoreApplication::processEvents();
}

void BusyLogDialog::CloseUnlessBusy() {
  if (!busy_) accept();
}

void BusyLogDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void BusyLogDialog::closeEvent(QCloseEvent* event) {
  if (busy_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void BusyLogDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) return;  // swallowed
  QDialog::keyPressEvent(event);
}

void BusyLogDialog::reject() {
  if (!busy_) QDialog::reject();
}

}  // namespace quelstor::gui
