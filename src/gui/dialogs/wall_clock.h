// Date and time pickers show wall-clock readings; the registry stores a reading as Unix seconds taken
// as if the reading were UTC. Going through Qt::UTC on both sides keeps every zone shift out.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

namespace quelstor::gui {

// The wall-clock reading behind stored Unix seconds.
QDateTime WallClockDateTime(int64_t unix_seconds);

// A wall-clock date and time of day as stored Unix seconds; milliseconds are dropped.
int64_t WallClockSeconds(QDate date, QTime time);

}  // namespace quelstor::gui
