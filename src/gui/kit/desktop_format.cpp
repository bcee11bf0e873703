/*
 * Turns the desktop locale's conventions into the texts the window shows. DesktopWords takes its
 * separators and its time pattern from the locale once, when it is made; Moment then joins a
 * remembered date and a remembered time under one lock. PickerDateFormat stands apart and rewrites
 * the locale's short date pattern for date pickers.
 */
#include "kit/desktop_format.h"

#include <QDate>
#include <QTime>

#include "kit/qt_text.h"

namespace quelstor::gui {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

DisplayFormat NumbersOf(const QLocale& locale) {
  DisplayFormat f;
  // An empty decimal point leaves the default of DisplayFormat in place.
  if (!locale.decimalPoint().isEmpty()) f.decimal_separator = U8(locale.decimalPoint());
  f.thousands_separator = U8(locale.groupSeparator());
  return f;
}

}  // namespace

QString TimePatternWithoutZone(const QLocale& locale) {
  const QString p = locale.timeFormat(QLocale::LongFormat);
  QString out;
  bool quoted = false;
  for (QChar c : p) {
    if (c == u'\'') quoted = !quoted;
    // Only a "t" outside quotes is a zone field. In "HH:mm:ss tttt" the first one also takes the
    // space before it.
    if (!quoted && c == u't') {
      while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
      continue;
    }
    out += c;
  }
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("HH:mm:ss") : out;
}

DesktopWords::DesktopWords(const UiText& texts, const QLocale& locale)
    : TableWords(texts, NumbersOf(locale)), locale_(locale), time_pattern_(TimePatternWithoutZone(locale)) {}

std::string DesktopWords::Moment(int64_t local_seconds) const {
  int64_t day = local_seconds / kSecondsPerDay;
  auto second = static_cast<int32_t>(local_seconds % kSecondsPerDay);
  // Division rounds toward zero, so moments before 1970 need a step back: -1 gives day 0, second
  // -1, which becomes day -1, second 86399.
  if (second < 0) --day, second += kSecondsPerDay;
  std::lock_guard lock(mutex_);
  // Cleared before the lookup, so the iterator found next stays valid.
  if (dates_.size() > 100000) dates_.clear();  // a bound, never reached by real dates
  auto date = dates_.find(day);
  if (date == dates_.end())
    date = dates_.emplace(day, U8(locale_.toString(QDate(1970, 1, 1).addDays(day), QLocale::ShortFormat))).first;
  // A moment at exactly midnight is shown as its date alone.
  if (second == 0) return date->second;
  auto time = times_.find(second);
  if (time == times_.end())
    time = times_.emplace(second, U8(locale_.toString(QTime(0, 0).addSecs(second), time_pattern_))).first;
  std::string out;
  out.reserve(date->second.size() + 1 + time->second.size());
  out += date->second;
  out += ' ';
  out += time->second;
  return out;
}

QString PickerDateFormat(const QLocale& locale) {
  const QString p = locale.dateFormat(QLocale::ShortFormat);
  QString out;
  bool dropping_separators = false;  // after a week-day name, up to the next field
  // Goes through the pattern by runs of one letter. "dddd, d MMM yyyy" loses "dddd" and the ", "
  // after it, then gives "dd MM yyyy".
  for (qsizetype i = 0; i < p.size();) {
    const QChar c = p[i];
    qsizetype n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    if (c == u'd' && n >= 3) {
      dropping_separators = true;
    } else if (c == u'd' || c == u'M' || c == u'y') {
      out += c == u'd' ? "dd" : c == u'M' ? "MM" : "yyyy";
      dropping_separators = false;
    } else if (!dropping_separators) {
      out += QString(n, c);
    }
    i += n;
  }
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("dd/MM/yyyy") : out;
}

}  // namespace quelstor::gui
