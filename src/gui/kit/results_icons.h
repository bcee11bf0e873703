// Icons of the file grids' first column. A file's icon is found by its name alone (the disk holding
// it may be offline): the MIME type its name suggests, then the icon theme's picture for that type,
// then for its generic type, then the style's plain file picture. Icons are kept per MIME type, so a
// million rows of a few types cost a few icons.
#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

#include "search/found_file.h"

class QStyle;

namespace quelstor::gui {

class FileTypeIcons {
 public:
  // `style` gives the folder and file pictures used when the theme has none.
  explicit FileTypeIcons(const QStyle* style);

  // Folder rows ("f", "F"): the folder picture; file rows ("a", "A"): the icon of the type of Name;
  // any other type letter: no icon.
  QIcon ForRow(const TFoundFile& row);
  QIcon ForFileName(const QString& name);
  const QIcon& Folder() const { return folder_; }

  // Number of MIME types whose icon is held (for tests of the cache).
  qsizetype CachedTypes() const { return by_mime_.size(); }

 private:
  QMimeDatabase mime_db_;
  QHash<QString, QIcon> by_mime_;
  QIcon folder_;
  QIcon file_;
};

}  // namespace quelstor::gui
