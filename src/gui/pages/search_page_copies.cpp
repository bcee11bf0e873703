// The Search page and the copies across disks: "Show copies" of the selected hits, and rows found by
// the Index Menu (files with no copy) put into the results list, where they sort, export and take
// the context menu as any search's hits.
#include <QApplication>
#include <QLabel>
#include <QTreeView>
#include <algorithm>

#include "kit/qt_text.h"
#include "pages/found_copies.h"
#include "pages/found_file_model.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "shell/counter_texts.h"

namespace quelstor::gui {

std::vector<CatalogueDatabase> SearchPage::IndexedDatabases() const {
  std::vector<CatalogueDatabase> databases;
  for (const TSearchDatabaseRow& r : search_db_->Rows()) databases.push_back({r.RealName, r.NameDatabase});
  return databases;
}

void SearchPage::ShowCopiesOfSelected() {
  if (!ActionMayStart()) return;
  std::vector<int> rows = SelectedShownRows();
  if (rows.empty() && VSTSelectFilesINFO->currentIndex().isValid())
    rows.push_back(VSTSelectFilesINFO->currentIndex().row());
  std::vector<TFoundFile> files;
  for (int r : rows) files.push_back(select_files_->Rows()[static_cast<size_t>(r)]);
  if (std::all_of(files.begin(), files.end(), [](const TFoundFile& f) { return f.IsFolder(); })) {
    host_.SetHint(Q(texts_.Text("vHlp6150")));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FoundListing copies = CopiesOf(files, IndexedDatabases(), folders_.databases, words_);
  QApplication::restoreOverrideCursor();
  const QString named = files.size() == 1 ? Q(files.front().Name) : QString::number(files.size());
  QString hint = Q(texts_.Text("vCap6155")).arg(named).arg(static_cast<qlonglong>(copies.rows.size()));
  if (!copies.unreadable.isEmpty())
    hint += " - " + Q(texts_.Text("vCap6190")).arg(copies.unreadable.join("; "));
  ShowFoundRows(std::move(copies.rows), hint);
}

void SearchPage::ShowFoundRows(std::vector<TFoundFile> rows, const QString& hint) {
  if (run_.search || search_on_stack_) return;
  EmptyResults();
  const auto count = static_cast<int64_t>(rows.size());
  select_files_->AppendRows(std::move(rows));
  PanelFoundFiles->setText(Q(FoundCounterText(count, words_)));
  host_.SetHint(hint);
}

}  // namespace quelstor::gui
