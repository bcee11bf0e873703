// The user's number and date conventions, taken from the desktop locale.
#pragma once

#include <QLocale>
#include <QString>
#include <mutex>
#include <string>
#include <unordered_map>

#include "shell/table_words.h"

namespace quelstor::gui {

// The words of the window: texts from the window's text table, sizes and counts with the locale's
// separators, moments in the locale's short date and long time (without a time zone: a stored moment
// is local wall-clock time). Moments are remembered per day and per second of the day, so a search
// with a million hits asks the locale a few thousand times at most; safe from any thread.
class DesktopWords final : public TableWords {
 public:
  explicit DesktopWords(const UiText& texts, const QLocale& locale = QLocale::system());

  std::string Moment(int64_t local_seconds) const override;

 private:
  QLocale locale_;
  QString time_pattern_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<int64_t, std::string> dates_;  // by day since 1970-01-01
  mutable std::unordered_map<int32_t, std::string> times_;  // by second of the day
};

// The locale's long time pattern without its time zone ("h:mm:ss AP t" -> "h:mm:ss AP").
QString TimePatternWithoutZone(const QLocale& locale);

// The display format of a date picker in the order of the locale's short date, every part a padded
// number ("M/d/yy" gives "MM/dd/yyyy", "d MMM yyyy" gives "dd MM yyyy"): each section then takes its
// digits as typed, and the year is never a two-digit guess. Week-day names are left out.
QString PickerDateFormat(const QLocale& locale = QLocale());

}  // namespace quelstor::gui
