/*
 * Gathers a block of text for each database with unlistable folders and shows them together;
 * without such a database no box is made.
 */
#include "dialogs/unlistable_notice.h"

#include <QMessageBox>

#include "kit/qt_text.h"

namespace quelstor::gui {

QWidget* ShowUnlistableFolders(QWidget* parent, const IndexRunReport& report,
                               const std::vector<TDatabaseEntry>& rows) {
  constexpr size_t kShown = 10;
  QString lines;
  for (const DatabaseOutcome& d : report.databases) {
    if (d.unlistable == 0) continue;
    // An outcome whose row lies past the end of `rows` is still reported, with an empty title.
    const std::string title = d.row < rows.size() ? rows[d.row].NameDatabase : "";
    lines += QString("%1: %2 %3 could not be listed\n")
                 .arg(Q(title))
                 .arg(d.unlistable)
                 .arg(d.unlistable == 1 ? "folder" : "folders");
    for (size_t i = 0; i < d.unlistable_folders.size() && i < kShown; ++i)
      lines += "    " + Q(d.unlistable_folders[i]) + "\n";
    // Decided by the full count: 10 folders give no dots, 12 give at most ten paths and then the
    // dots.
    if (d.unlistable > static_cast<int64_t>(kShown)) lines += "    ...\n";
  }
  if (lines.isEmpty()) return nullptr;
  auto* box =
      new QMessageBox(QMessageBox::Information, parent ? parent->windowTitle() : QString(),
                      QObject::tr("Some folders could not be listed; their contents are not in the index:"),
                      QMessageBox::Ok, parent);
  box->setObjectName("UnlistableFolders");
  box->setInformativeText(lines.trimmed());
  box->setWindowModality(Qt::NonModal);
  // The box deletes itself when closed, so the returned pointer must not be used after that.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  return box;
}

}  // namespace quelstor::gui
