// The window's words: moments and numbers in the desktop's locale; the date pickers' numeric format.
#include "kit/desktop_format.h"

#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace quelstor;
using namespace quelstor::gui;

class DesktopFormatTest : public QObject {
  Q_OBJECT
 private slots:
  void momentsAndNumbersFollowTheLocale_data();
  void momentsAndNumbersFollowTheLocale();
  void momentsAreTheSameFromManyThreads();
  void pickerFormatIsNumericInTheLocaleOrder_data();
  void pickerFormatIsNumericInTheLocaleOrder();
};

void DesktopFormatTest::pickerFormatIsNumericInTheLocaleOrder_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("format");
  QTest::newRow("C: month name") << "C"
                                 << "dd MM yyyy";
  QTest::newRow("US: unpadded, two-digit year") << "en_US"
                                                << "MM/dd/yyyy";
  QTest::newRow("Germany") << "de_DE"
                           << "dd.MM.yyyy";
  QTest::newRow("ISO order") << "sv_SE"
                             << "yyyy-MM-dd";
}

void DesktopFormatTest::pickerFormatIsNumericInTheLocaleOrder() {
  QFETCH(QString, locale);
  QFETCH(QString, format);
  QCOMPARE(PickerDateFormat(QLocale(locale)), format);
}

void DesktopFormatTest::momentsAndNumbersFollowTheLocale_data() {
  QTest::addColumn<QString>("locale");
  for (const char* name : {"C", "en_US", "de_DE", "fr_FR", "ja_JP", "en_GB"}) QTest::newRow(name) << name;
}

// Moments are stored as local wall-clock seconds: the words are the locale's short date and long time
// of those wall-clock fields, with no time zone, and no time at all at midnight.
void DesktopFormatTest::momentsAndNumbersFollowTheLocale() {
  QFETCH(QString, locale);
  const QLocale l(locale);
  UiText texts;
  const DesktopWords words(texts, l);
  const QDate day(2024, 3, 7);
  const int64_t midnight = QDate(1970, 1, 1).daysTo(day) * int64_t{86400};
  const QString time_pattern = TimePatternWithoutZone(l);
  QVERIFY(!time_pattern.contains(u't'));
  for (int second : {0, 1, 15 * 3600 + 4 * 60 + 9, 86399}) {
    const QString date = l.toString(day, QLocale::ShortFormat);
    const QString expected =
        second == 0 ? date : date + " " + l.toString(QTime(0, 0).addSecs(second), time_pattern);
    QCOMPARE(QString::fromStdString(words.Moment(midnight + second)), expected);
    QCOMPARE(QString::fromStdString(words.Moment(midnight + second)), expected);  // remembered
  }
  // Before 1970: the day before, not a negative time of the same day.
  QCOMPARE(QString::fromStdString(words.Moment(-1)),
           l.toString(QDate(1969, 12, 31), QLocale::ShortFormat) + " " +
               l.toString(QTime(23, 59, 59), time_pattern));
  QCOMPARE(QString::fromStdString(words.Count(1234567)),
           "1" + l.groupSeparator() + "234" + l.groupSeparator() + "567");
  QCOMPARE(QString::fromStdString(words.Size(1536)), "1" + l.decimalPoint() + "5 KB");
}

// A search asks for moments from its worker thread while the window may ask too.
void DesktopFormatTest::momentsAreTheSameFromManyThreads() {
  UiText texts;
  const DesktopWords words(texts, QLocale("de_DE"));
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) expected.push_back(DesktopWords(texts, QLocale("de_DE")).Moment(i * 7919LL));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i)
        if (words.Moment(i * 7919LL) != expected[size_t(i)]) ++wrong;
    });
  for (auto& t : threads) t.join();
  QCOMPARE(wrong.load(), 0);
}

QTEST_MAIN(DesktopFormatTest)
#include "desktop_format_test.moc"
