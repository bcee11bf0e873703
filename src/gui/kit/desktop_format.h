// The user's number and date conventions taken from the desktop locale, for the engine's formats.
#pragma once

#include <QLocale>
#include <QStringView>
#include <string>

#include "core/display_format.h"

namespace quelstor::gui {

// Decimal and thousands separators, the short date and the long time of `locale`.
DisplayFormat DesktopDisplayFormat(const QLocale& locale = QLocale::system());

// Converts a Qt date or time pattern ("dd/MM/yyyy", "h:mm:ss AP") to the strftime pattern that prints
// the same fields ("%d/%m/%Y", "%-I:%M:%S %p"). Unpadded fields use the C library's "-" flag.
// Milliseconds (with their separator) and the time zone have no place in a stored moment (local wall-clock
// seconds) and are left out together with the blanks before them.
std::string QtPatternToStrftime(QStringView pattern);

// The display format of a date picker in the order of the locale's short date, every part a padded
// number ("M/d/yy" gives "MM/dd/yyyy", "d MMM yyyy" gives "dd MM yyyy"): each section then takes its
// digits as typed, and the year is never a two-digit guess. Week-day names are left out.
QString PickerDateFormat(const QLocale& locale = QLocale());

}  // namespace quelstor::gui
