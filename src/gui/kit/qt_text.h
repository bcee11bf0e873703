// The edge between the engine's UTF-8 byte strings and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quelstor::gui {

inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string U8(const QString& s) {
  return s.toStdString();
}

}  // namespace quelstor::gui
