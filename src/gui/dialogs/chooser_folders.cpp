/*
 * Keeps the last folder of each chooser purpose in one map shared by the whole process.
 */
#include "dialogs/chooser_folders.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace quelstor::gui {

namespace {

std::map<ChooserPurpose, QString>& LastFolders() {
  static std::map<ChooserPurpose, QString> folders;
  return folders;
}

}  // namespace

QString ChooserStartFolder(ChooserPurpose purpose) {
  const auto& last = LastFolders();
  if (auto it = last.find(purpose); it != last.end() && QFileInfo(it->second).isDir()) return it->second;
  return QDir::homePath();
}

void RememberChoice(ChooserPurpose purpose, const QString& chosen) {
  if (chosen.isEmpty()) return;
  // The parent of the choice: "/data/disks/" is cleaned to "/data/disks" and gives "/data";
  // uncleaned, the trailing slash would give "/data/disks" itself.
  const QString folder = QFileInfo(QDir::cleanPath(chosen)).absolutePath();
  if (!folder.isEmpty()) LastFolders()[purpose] = folder;
}

}  // namespace quelstor::gui
