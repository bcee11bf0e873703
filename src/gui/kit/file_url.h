// Paths that are bytes, on their way to a program that opens them. A Linux name need not be UTF-8
// ("caf\xe9.txt" from a Latin-1 disk); a QString holds only what UTF-8 can say, so such a path is
// carried as a file URL whose percent escapes keep every byte, and handed to the opener in that form.
#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

namespace quelstor::gui {

// "file://" and the path with every byte outside the unreserved set (and "/") percent-escaped.
QUrl FileUrlOfBytes(std::string_view path);

// The path bytes of a file URL, its escapes undone.
std::string BytesOfFileUrl(const QUrl& url);

// What to pass to xdg-open for `url`: the plain path when its bytes survive the trip through a
// QString (every UTF-8 name), else the URL itself, which xdg-open turns back into the bytes.
QString OpenerArgument(const QUrl& url);

}  // namespace quelstor::gui
