// Handlers of the results list "VSTSelectFilesINFO": sorting by a header click, opening a row's file
// or folder, and the Selected / Size counters under the list.
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeView>

#include "core/atomic_file.h"
#include "kit/file_url.h"
#include "kit/grid_columns.h"
#include "kit/qt_text.h"
#include "kit/results_icons.h"
#include "pages/found_file_model.h"
#include "pages/preview_pane.h"
#include "pages/search_page.h"
#include "search/stored_path.h"
#include "shell/counter_texts.h"

namespace quelstor::gui {

void SearchPage::ConnectSearchResults() {
  select_files_->SetIcons(std::make_shared<FileTypeIcons>(style()));
  select_files_->SetWords(&words_);  // sizes and dates are worded as the rows are painted
  open_url_ = [this](const QUrl& url) { return OpenWithDesktop(url); };
  VSTSelectFilesINFO->installEventFilter(this);
  connect(select_files_, &QAbstractItemModel::modelReset, this,
          &SearchPage::VSTSelectFilesINFOStructureChange);
  connect(select_files_, &QAbstractItemModel::rowsInserted, this,
          &SearchPage::VSTSelectFilesINFOStructureChange);
  connect(select_files_, &QAbstractItemModel::rowsRemoved, this,
          &SearchPage::VSTSelectFilesINFOStructureChange);
}

void SearchPage::VSTSelectFilesINFOHeaderClick(int column, Qt::MouseButton button) {
  if (!FoundHeaderClick(found_sort_, column, button == Qt::LeftButton)) return;
  select_files_header_->SetSortMark(column,
                                    found_sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  select_files_->SortBy(column, found_sort_.descending, VSTSelectFilesINFO->selectionModel());
}

// Name opens the file with its default application; the other shown columns open its folder. The
// stored path is first found again on disk (a name the catalogue keeps with "?" for a line break is
// looked up in its folder), and the opener gets the real bytes. A hit that cannot be found, or a
// document no program takes, is said in the window: a double-click that does nothing visible leaves
// the user guessing.
void SearchPage::OpenFoundRow(int row, int column) {
  if (row < 0 || static_cast<size_t>(row) >= select_files_->Rows().size()) return;
  if (column < 1 || column > 6) return;
  const TFoundFile& f = select_files_->Rows()[static_cast<size_t>(row)];
  const std::string stored = column == 1 ? f.Folder + f.Name : f.Folder;
  const ResolvedPath resolved = ResolveStoredPath(stored);
  switch (resolved.outcome) {
    case StoredPathOutcome::kFound:
      break;
    case StoredPathOutcome::kMissing:
      ShowOpenFailure(tr("%1 is not there: its disk may not be connected.").arg(Q(stored)));
      return;
    case StoredPathOutcome::kAmbiguous:
      ShowOpenFailure(tr("%1 cannot be opened: the catalogue keeps a line break in a name as \"?\", and "
                         "%2 entries of the folder match %3.")
                          .arg(Q(stored))
                          .arg(resolved.matches)
                          .arg(Q(resolved.at)));
      return;
    case StoredPathOutcome::kUnreadable:
      ShowOpenFailure(tr("%1 cannot be opened: the folder that holds %2 cannot be read (%3).")
                          .arg(Q(stored), Q(resolved.at), Q(ErrnoText(resolved.error))));
      return;
  }
  if (!open_url_(FileUrlOfBytes(resolved.path)))
    ShowOpenFailure(tr("%1 could not be opened: no program to open it was found (xdg-open, of the "
                       "xdg-utils package, opens documents and folders).")
                        .arg(Q(stored)));
}

// The window's way of opening a path that is there: xdg-open opens it, and its exit is watched,
// because it fails after it has started when no application takes the document. Without xdg-open,
// Qt's own way is tried. False when nothing could be started.
bool SearchPage::OpenWithDesktop(const QUrl& url) {
  const QString xdg_open = QStandardPaths::findExecutable("xdg-open");
  if (xdg_open.isEmpty()) return QDesktopServices::openUrl(url);
  const QString shown = Q(BytesOfFileUrl(url));
  auto* process = new QProcess(this);
  process->setProgram(xdg_open);
  process->setArguments({OpenerArgument(url)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  connect(process, &QProcess::finished, this, [this, process, shown](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status == QProcess::NormalExit && code == 0) return;
    ShowOpenFailure(tr("%1 could not be opened: no program is set to open it.").arg(shown));
  });
  process->start();
  if (process->waitForStarted(3000)) return true;
  process->deleteLater();
  return false;
}

// A message beside the window, that holds up nothing.
void SearchPage::ShowOpenFailure(const QString& message) {
  auto* box = new QMessageBox(QMessageBox::Warning, host_.Window().windowTitle(), message, QMessageBox::Ok,
                              &host_.Window());
  box->setObjectName("OpenFailed");
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

void SearchPage::VSTSelectFilesINFODblClick(const QModelIndex& index) {
  if (index.isValid()) OpenFoundRow(index.row(), index.column());
}

bool SearchPage::VSTSelectFilesINFOKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  const QModelIndex focused = VSTSelectFilesINFO->currentIndex();
  if (focused.isValid()) OpenFoundRow(focused.row(), 1);
  return true;
}

// The sums come from the selection's ranges, not its rows: selecting a million rows costs one range.
void SearchPage::VSTSelectFilesINFOChange() {
  const FoundFileModel::SelectionSums sums =
      select_files_->SumSelection(VSTSelectFilesINFO->selectionModel()->selection());
  PanelSelectedFiles->setText(Q(SelectedCounterText(sums.rows, words_)));
  PanelSizeFiles->setText(Q(SizeCounterText(sums.rows, sums.size_bytes, words_)));
  preview_->VSTSelectFilesINFOChange();
}

void SearchPage::VSTSelectFilesINFOStructureChange() {
  const auto count = select_files_->SumSelection(VSTSelectFilesINFO->selectionModel()->selection()).rows;
  PanelSelectedFiles->setText(Q(SelectedCounterText(count, words_)));
}

}  // namespace quelstor::gui
