// Helpers of the window tests: a temporary program folder and named controls.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "core/app_folders.h"

namespace quelstor::gui::testing {

// A program folder for one test, optionally holding a registry fixture as databases/Databases.ini.
struct Home {
  QTemporaryDir dir;
  explicit Home(const char* fixture = nullptr) {
    if (!fixture) return;
    QDir(dir.path()).mkdir("databases");
    QFile::copy(QString(QUELSTOR_FIXTURES) + "/registry/" + fixture, dir.filePath("databases/Databases.ini"));
  }
  AppFolders Folders() const { return AppFolders::FromProgramFolder(dir.path().toStdString()); }
};

template <class T = QWidget>
inline T* Child(const QWidget& w, const char* name) {
  return w.findChild<T*>(QString::fromLatin1(name));
}

// Closes the modal dialog that the next statement opens, remembering its text.
inline void CloseNextModal(QString* text) {
  QTimer::singleShot(0, [text] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      *text = box->text() + "\n" + box->informativeText();
    else
      *text = modal->objectName();
    modal->close();
  });
}

// Writes `text` to `path`, making its folder first.
inline void WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

}  // namespace quelstor::gui::testing
