// Fitting the item path into its status panel: the first part, "...", and as many last parts as fit;
// the name alone when only the name fits. Widths are counted in characters so the table is exact;
// one case checks the pixel version with a real font.
#include "kit/index_path_fit.h"

#include <QFont>
#include <QFontMetrics>
#include <QTest>

using namespace quelstor::gui;

class IndexPathFitTest : public QObject {
  Q_OBJECT
 private slots:
  void fitsByCharacters_data();
  void fitsByCharacters();
  void fitsByPixels();
};

void IndexPathFitTest::fitsByCharacters_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("shown");
  const QString p = "/home/ana/photos/2020/img.jpg";  // 29 characters
  QTest::newRow("fits whole") << p << 29 << p;
  QTest::newRow("a part less than whole") << p << 28 << "/home/.../2020/img.jpg";
  QTest::newRow("two last parts") << p << 22 << "/home/.../2020/img.jpg";
  QTest::newRow("one short of two parts") << p << 21 << "/home/.../img.jpg";
  QTest::newRow("name with the first part") << p << 17 << "/home/.../img.jpg";
  QTest::newRow("only the name fits") << p << 16 << "img.jpg";
  QTest::newRow("not even the name") << p << 3 << "img.jpg";
  QTest::newRow("all but the second part")
      << "/home/ana-has-a-long-name/photos/2020/img.jpg" << 40 << "/home/.../photos/2020/img.jpg";
  QTest::newRow("nothing between first part and name") << "/home/a-long-name.txt" << 10 << "a-long-name.txt";
  QTest::newRow("relative path") << "docs/a/b/c/notes.txt" << 19 << "docs/.../notes.txt";
  QTest::newRow("folder path ending in a delimiter") << "/mnt/data/deep/sub/" << 15 << "/mnt/.../sub/";
  QTest::newRow("empty") << "" << 0 << "";
}

void IndexPathFitTest::fitsByCharacters() {
  QFETCH(QString, path);
  QFETCH(int, width);
  QFETCH(QString, shown);
  const QString got = FitPathToWidth(path, width, [](const QString& s) { return int(s.size()); });
  QCOMPARE(got, shown);
}

void IndexPathFitTest::fitsByPixels() {
  const QFontMetrics metrics{QFont()};
  const QString path = "/home/ana/a-rather-long-folder-name/another-folder/and-one-more/file-name.txt";
  const int width = metrics.horizontalAdvance("/home/.../and-one-more/file-name.txt") + 2;
  const QString got = FitPathToWidth(path, width, metrics);
  QCOMPARE(got, "/home/.../and-one-more/file-name.txt");
  QVERIFY(metrics.horizontalAdvance(got) <= width);
  QCOMPARE(FitPathToWidth(path, metrics.horizontalAdvance(path), metrics), path);
}

QTEST_MAIN(IndexPathFitTest)
#include "index_path_fit_test.moc"
