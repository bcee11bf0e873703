// Fitting the path of the item being indexed into the width of its status panel.
#pragma once

#include <QString>
#include <functional>

class QFontMetrics;

namespace quelstor::gui {

// `path` when it is at most `width` wide; otherwise its first part (up to and including the
// delimiter after the first folder name), "...", "/" and as many of its last parts as fit, such as
// "/home/.../2020/img.jpg"; when not even the name fits that way, the name alone (which may then be
// wider than `width`). `measure` gives the width of a text.
QString FitPathToWidth(const QString& path, int width, const std::function<int(const QString&)>& measure);

// The same, measured in pixels with a font.
QString FitPathToWidth(const QString& path, int width, const QFontMetrics& metrics);

}  // namespace quelstor::gui
