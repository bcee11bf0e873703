/*
 * Percent escapes take the path bytes into a QUrl and back out unchanged; a QString is used only
 * where the trip back proves lossless.
 */
#include "kit/file_url.h"

#include <QByteArray>
#include <QFile>

namespace quelstor::gui {

QUrl FileUrlOfBytes(std::string_view path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

std::string BytesOfFileUrl(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QString OpenerArgument(const QUrl& url) {
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  const QString path = QFile::decodeName(bytes);
  // The byte \xe9 alone decodes to a replacement character, which encodes to other bytes, so the
  // URL is returned.
  if (QFile::encodeName(path) == bytes) return path;
  return QString::fromLatin1(url.toEncoded());
}

}  // namespace quelstor::gui
