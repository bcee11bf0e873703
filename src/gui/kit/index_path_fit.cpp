#include "kit/index_path_fit.h"

#include <QFontMetrics>

namespace quelstor::gui {

QString FitPathToWidth(const QString& path, int width, const std::function<int(const QString&)>& measure) {
  if (measure(path) <= width) return path;
  const qsizetype name_at = path.lastIndexOf('/') + 1;  // 0 when the path has no delimiter
  const QString name = path.mid(name_at);
  // The first part ends with the delimiter that closes the first non-empty folder name.
  qsizetype first_end = 0;
  while (first_end < path.size() && path[first_end] == '/') ++first_end;
  first_end = path.indexOf('/', first_end);
  if (first_end < 0 || first_end + 1 >= name_at) return name;  // nothing between first part and name
  const QString head = path.left(first_end + 1) + QStringLiteral("...");
  // Grow the tail from the name backwards, one part at a time, while the result fits.
  qsizetype tail_at = name_at - 1;  // the delimiter before the name
  if (measure(head + path.mid(tail_at)) > width) return name;
  while (tail_at > first_end) {
    const qsizetype before = path.lastIndexOf('/', tail_at - 1);
    if (before <= first_end || measure(head + path.mid(before)) > width) break;
    tail_at = before;
  }
  return head + path.mid(tail_at);
}

QString FitPathToWidth(const QString& path, int width, const QFontMetrics& metrics) {
  return FitPathToWidth(path, width, [&metrics](const QString& s) { return metrics.horizontalAdvance(s); });
}

}  // namespace quelstor::gui
