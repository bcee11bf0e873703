// The desktop locale becomes the engine's display format: Qt patterns turned into strftime patterns.
#include "kit/desktop_format.h"

#include <QTest>
#include <ctime>

using namespace quelstor;
using namespace quelstor::gui;

class DesktopFormatTest : public QObject {
  Q_OBJECT
 private slots:
  void patternsConvert_data();
  void patternsConvert();
  void convertedPatternPrintsTheSameAsQt_data();
  void convertedPatternPrintsTheSameAsQt();
  void localeGivesSeparatorsAndPatterns();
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

void DesktopFormatTest::patternsConvert_data() {
  QTest::addColumn<QString>("qt");
  QTest::addColumn<QString>("strftime");
  QTest::newRow("padded day month year") << "dd/MM/yyyy"
                                         << "%d/%m/%Y";
  QTest::newRow("unpadded US short") << "M/d/yy"
                                     << "%-m/%-d/%y";
  QTest::newRow("names") << "dddd, d MMMM yyyy"
                         << "%A, %-d %B %Y";
  QTest::newRow("short names") << "ddd d MMM"
                               << "%a %-d %b";
  QTest::newRow("24 hours, zone dropped") << "HH:mm:ss t"
                                          << "%H:%M:%S";
  QTest::newRow("12 hours with AM/PM") << "h:mm:ss AP t"
                                       << "%-I:%M:%S %p";
  QTest::newRow("lower-case am/pm") << "hh:mm ap"
                                    << "%I:%M %P";
  QTest::newRow("h without AM/PM is 0-23") << "h:mm"
                                           << "%-H:%M";
  QTest::newRow("milliseconds dropped") << "HH:mm:ss.zzz"
                                        << "%H:%M:%S";
  QTest::newRow("quoted text and quote") << "d 'de' MMMM ''yy"
                                         << "%-d de %B '%y";
  QTest::newRow("percent is literal") << "d'%'M"
                                      << "%-d%%%-m";
  QTest::newRow("non-ASCII literals") << "H時mm分ss秒 t"
                                      << "%-H時%M分%S秒";
  QTest::newRow("empty") << ""
                         << "";
}

void DesktopFormatTest::patternsConvert() {
  QFETCH(QString, qt);
  QFETCH(QString, strftime);
  QCOMPARE(QString::fromStdString(QtPatternToStrftime(qt)), strftime);
}

// Whatever the pattern, strftime of the converted one prints what Qt prints (zones aside).
void DesktopFormatTest::convertedPatternPrintsTheSameAsQt_data() {
  QTest::addColumn<QString>("locale");
  for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP", "en_GB"}) QTest::newRow(name) << name;
}

void DesktopFormatTest::convertedPatternPrintsTheSameAsQt() {
  QFETCH(QString, locale);
  const QLocale l(locale);
  const QDateTime when(QDate(2024, 3, 7), QTime(15, 4, 9));
  std::tm tm{};
  tm.tm_year = 124, tm.tm_mon = 2, tm.tm_mday = 7, tm.tm_hour = 15, tm.tm_min = 4, tm.tm_sec = 9,
  tm.tm_wday = 4;
  char buf[128];
  const QString date_pattern = l.dateFormat(QLocale::ShortFormat);
  std::strftime(buf, sizeof buf, QtPatternToStrftime(date_pattern).c_str(), &tm);
  QCOMPARE(QString::fromUtf8(buf), when.date().toString(date_pattern));
  QString time_pattern = l.timeFormat(QLocale::LongFormat);
  time_pattern.remove(QLatin1Char('t'));
  std::strftime(buf, sizeof buf, QtPatternToStrftime(time_pattern).c_str(), &tm);
  // %p follows the C locale ("PM"), as Qt's AP does in English.
  QCOMPARE(QString::fromUtf8(buf), l.toString(when.time(), time_pattern).trimmed());
}

void DesktopFormatTest::localeGivesSeparatorsAndPatterns() {
  const DisplayFormat de = DesktopDisplayFormat(QLocale(QLocale::German, QLocale::Germany));
  QCOMPARE(de.decimal_separator, ",");
  QCOMPARE(de.thousands_separator, ".");
  QCOMPARE(de.short_date, "%d.%m.%y");
  QCOMPARE(de.long_time, "%H:%M:%S");
  const DisplayFormat us = DesktopDisplayFormat(QLocale(QLocale::English, QLocale::UnitedStates));
  QCOMPARE(us.decimal_separator, ".");
  QCOMPARE(us.thousands_separator, ",");
  QCOMPARE(us.short_date, "%-m/%-d/%y");
}

QTEST_MAIN(DesktopFormatTest)
#include "desktop_format_test.moc"
