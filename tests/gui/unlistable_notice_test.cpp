// The box that names the folders an indexing run could not list: shown only when there are some,
// non-modal, with the count and at most ten paths per database.
#include "dialogs/unlistable_notice.h"

#include <QMessageBox>
#include <QTest>
#include <QWidget>

using namespace quelstor;
using namespace quelstor::gui;

class UnlistableNoticeTest : public QObject {
  Q_OBJECT
 private slots:
  void listsTheFoldersOfEachDatabaseWithoutHoldingUpTheWindow();
};

void UnlistableNoticeTest::listsTheFoldersOfEachDatabaseWithoutHoldingUpTheWindow() {
  QWidget window;
  window.setWindowTitle("Quelstor");
  std::vector<TDatabaseEntry> rows(2);
  rows[0].NameDatabase = "Photos";
  rows[1].NameDatabase = "Music";

  // One database with nothing unlistable: no box is made and the function returns null.
  IndexRunReport clean;
  clean.databases.push_back({});
  QVERIFY(!ShowUnlistableFolders(&window, clean, rows));

  IndexRunReport report;
  DatabaseOutcome photos;
  // `row` is the index into the rows passed along, which is where the box finds the name: 0 is
  // "Photos".
  photos.row = 0;
  photos.unlistable = 12;
  // Twelve folders are two more than the box lists. The count in its text stays 12, while the
  // paths stop at locked9, the tenth.
  for (int i = 0; i < 12; ++i) photos.unlistable_folders.push_back("/p/locked" + std::to_string(i) + "/");
  DatabaseOutcome music;
  music.row = 1;
  report.databases = {photos, music};
  auto* box = qobject_cast<QMessageBox*>(ShowUnlistableFolders(&window, report, rows));
  QVERIFY(box);
  QCOMPARE(box->objectName(), "UnlistableFolders");
  QVERIFY(box->isVisible());
  QCOMPARE(box->windowModality(), Qt::NonModal);
  const QString text = box->informativeText();
  QVERIFY2(text.startsWith("Photos: 12 folders could not be listed"), qPrintable(text));
  QVERIFY(text.contains("/p/locked9/"));
  // The closing slash makes the match exact: without it "/p/locked1" would also be found in
  // "/p/locked10".
  QVERIFY(!text.contains("/p/locked10/"));
  QVERIFY(!text.contains("Music"));
  // With the variable set, the test waits until the box is really on the screen; otherwise it ends
  // without waiting.
  if (qEnvironmentVariableIsSet("QUELSTOR_SHOT")) QVERIFY(QTest::qWaitForWindowExposed(box));
}

QTEST_MAIN(UnlistableNoticeTest)
#include "unlistable_notice_test.moc"
