/*
 * Converts between Unix seconds and date-time readings, using UTC in both directions so that a
 * reading survives the round trip.
 */
#include "dialogs/wall_clock.h"

namespace quelstor::gui {

QDateTime WallClockDateTime(int64_t unix_seconds) {
  return QDateTime::fromSecsSinceEpoch(unix_seconds, Qt::UTC);
}

int64_t WallClockSeconds(QDate date, QTime time) {
  const QTime whole(time.hour(), time.minute(), time.second());
  return QDateTime(date, whole, Qt::UTC).toSecsSinceEpoch();
}

}  // namespace quelstor::gui
