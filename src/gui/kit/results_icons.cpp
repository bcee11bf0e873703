#include "kit/results_icons.h"

#include <QStyle>

#include "kit/qt_text.h"

namespace quelstor::gui {

namespace {

// Without a desktop session (a bare X server, a window manager alone) Qt knows no icon theme and
// every type would get the plain file picture. A theme is then borrowed for lookups the user's theme
// cannot answer; a desktop's own theme still comes first.
const QStyle* WithFallbackTheme(const QStyle* style) {
  const QString hicolor = QStringLiteral("hicolor");  // the bare base theme holds no type icons
  const QString fallback = QIcon::fallbackThemeName();
  if (fallback.isEmpty() || fallback == hicolor) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  return style;
}

}  // namespace

FileTypeIcons::FileTypeIcons(const QStyle* style)
    : folder_(QIcon::fromTheme(QStringLiteral("folder"),
                               WithFallbackTheme(style)->standardIcon(QStyle::SP_DirIcon))),
      file_(style->standardIcon(QStyle::SP_FileIcon)) {}

QIcon FileTypeIcons::ForRow(const TFoundFile& row) {
  switch (row.TypeFile.size() == 1 ? row.TypeFile[0] : '\0') {
    case 'f':
    case 'F':
      return folder_;
    case 'a':
    case 'A':
      return ForFileName(Q(row.Name));
    default:
      return {};
  }
}

QIcon FileTypeIcons::ForFileName(const QString& name) {
  const QMimeType type = mime_db_.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  const QString key = type.name();
  auto it = by_mime_.constFind(key);
  if (it != by_mime_.constEnd()) return *it;
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = file_;
  by_mime_.insert(key, icon);
  return icon;
}

}  // namespace quelstor::gui
