#include "kit/desktop_format.h"

#include "kit/qt_text.h"

namespace quelstor::gui {

namespace {

int RunLength(QStringView p, qsizetype i) {
  int n = 1;
  while (i + n < p.size() && p[i + n] == p[i]) ++n;
  return n;
}

bool HasAmPm(QStringView p) {
  bool quoted = false;
  for (QChar c : p) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && (c == u'a' || c == u'A')) return true;
  }
  return false;
}

void DropTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

std::string QtPatternToStrftime(QStringView p) {
  const bool twelve_hour = HasAmPm(p);
  std::string out;
  qsizetype i = 0;
  while (i < p.size()) {
    const QChar c = p[i];
    if (c == u'\'') {  // quoted literal; '' is a single quote
      qsizetype j = i + 1;
      if (j < p.size() && p[j] == u'\'') {
        out += '\'';
        i = j + 1;
        continue;
      }
      for (; j < p.size(); ++j) {
        if (p[j] == u'\'') {
          if (j + 1 < p.size() && p[j + 1] == u'\'') {
            out += '\'';
            ++j;
            continue;
          }
          break;
        }
        out += p[j] == u'%' ? std::string("%%") : U8(QString(p[j]));
      }
      i = j + 1;
      continue;
    }
    const int n = RunLength(p, i);
    int used = n;
    switch (c.unicode()) {
      case u'd':
        used = std::min(n, 4);
        out += used == 1 ? "%-d" : used == 2 ? "%d" : used == 3 ? "%a" : "%A";
        break;
      case u'M':
        used = std::min(n, 4);
        out += used == 1 ? "%-m" : used == 2 ? "%m" : used == 3 ? "%b" : "%B";
        break;
      case u'y':
        if (n >= 4)
          used = 4, out += "%Y";
        else if (n >= 2)
          used = 2, out += "%y";
        else
          used = 1, out += 'y';
        break;
      case u'h':
        used = std::min(n, 2);
        out += twelve_hour ? (used == 1 ? "%-I" : "%I") : (used == 1 ? "%-H" : "%H");
        break;
      case u'H':
        used = std::min(n, 2);
        out += used == 1 ? "%-H" : "%H";
        break;
      case u'm':
        used = std::min(n, 2);
        out += used == 1 ? "%-M" : "%M";
        break;
      case u's':
        used = std::min(n, 2);
        out += used == 1 ? "%-S" : "%S";
        break;
      case u'z':  // milliseconds, with the separator before them
        DropTrailingBlanks(out);
        if (!out.empty() && (out.back() == '.' || out.back() == ',')) out.pop_back();
        break;
      case u't':
        DropTrailingBlanks(out);
        break;  // time zone
      case u'A':
      case u'a':
        used = (i + 1 < p.size() && (p[i + 1] == u'P' || p[i + 1] == u'p')) ? 2 : 1;
        out += c == u'A' ? "%p" : "%P";
        break;
      case u'%':
        used = 1;
        out += "%%";
        break;
      default:
        used = 1;
        out += U8(QString(c));
        break;
    }
    i += used;
  }
  DropTrailingBlanks(out);
  return out;
}

QString PickerDateFormat(const QLocale& locale) {
  const QString p = locale.dateFormat(QLocale::ShortFormat);
  QString out;
  bool dropping_separators = false;  // after a week-day name, up to the next field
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

DisplayFormat DesktopDisplayFormat(const QLocale& locale) {
  DisplayFormat f;
  if (!locale.decimalPoint().isEmpty()) f.decimal_separator = U8(locale.decimalPoint());
  f.thousands_separator = U8(locale.groupSeparator());
  const std::string date = QtPatternToStrftime(locale.dateFormat(QLocale::ShortFormat));
  const std::string time = QtPatternToStrftime(locale.timeFormat(QLocale::LongFormat));
  if (!date.empty()) f.short_date = date;
  if (!time.empty()) f.long_time = time;
  return f;
}

}  // namespace quelstor::gui
