// Handlers of the results list "VSTSelectFilesINFO": sorting by a header click, opening a row's file
// or folder, and the Selected / Size counters under the list.
#include <QDesktopServices>
#include <QLabel>
#include <QTreeView>
#include <algorithm>

#include "found_file_model.h"
#include "grid_columns.h"
#include "main_window.h"
#include "preview_pane.h"
#include "qt_text.h"
#include "results_icons.h"

namespace quelstor::gui {

namespace {

// Row numbers of the selection, each once, in grid order.
std::vector<int> SelectedRows(const QTreeView& view) {
  // The ranges of a selection can cover the same row twice. Ranges 4-6 and 2-4 give 4,5,6,2,3,4;
  // sorting makes the equal numbers neighbours, which std::unique needs, and 2,3,4,5,6 remains.
  std::vector<int> rows;
  for (const QItemSelectionRange& range : view.selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace

void TQELMain::ConnectSearchResults() {
  select_files_->SetIcons(std::make_shared<FileTypeIcons>(style()));
  // Kept in a member, so OpenFoundRow opens files and folders through one replaceable function.
  open_url_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  Named("VSTSelectFilesINFO")->installEventFilter(this);
  // A selection model that is reset along with its model sends no selectionChanged, so the
  // Selected counter has to follow the model's own signals too.
  connect(select_files_, &QAbstractItemModel::modelReset, this, &TQELMain::VSTSelectFilesINFOStructureChange);
  connect(select_files_, &QAbstractItemModel::rowsInserted, this,
          &TQELMain::VSTSelectFilesINFOStructureChange);
  connect(select_files_, &QAbstractItemModel::rowsRemoved, this,
          &TQELMain::VSTSelectFilesINFOStructureChange);
}

void TQELMain::VSTSelectFilesINFOHeaderClick(int column, Qt::MouseButton button) {
  // False means the click changes nothing. Otherwise the header mark and the rows both take their
  // direction from found_sort_, which keeps them in step.
  if (!FoundHeaderClick(found_sort_, column, button == Qt::LeftButton)) return;
  select_files_header_->SetSortMark(column,
                                    found_sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  select_files_->SortBy(column, found_sort_.descending);
}

// Name opens the file with its default application; the other shown columns open its folder.
void TQELMain::OpenFoundRow(int row, int column) {
  if (row < 0 || static_cast<size_t>(row) >= select_files_->Rows().size()) return;
  const TFoundFile& f = select_files_->Rows()[static_cast<size_t>(row)];
  // Folder ends in its delimiter, so plain joining gives the path: "/data/" and "a.txt" make
  // "/data/a.txt". Column 0 and columns above 6 open nothing.
  if (column == 1)
    open_url_(QUrl::fromLocalFile(Q(f.Folder + f.Name)));
  else if (column >= 2 && column <= 6)
    open_url_(QUrl::fromLocalFile(Q(f.Folder)));
}

void TQELMain::VSTSelectFilesINFODblClick(const QModelIndex& index) {
  if (index.isValid()) OpenFoundRow(index.row(), index.column());
}

bool TQELMain::VSTSelectFilesINFOKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  const QModelIndex focused = Named<QTreeView>("VSTSelectFilesINFO")->currentIndex();
  // Passes column 1 whatever column has the focus, so the key opens the file and not its folder.
  // Return and the keypad's Enter count alike, and the key is reported as handled even when no row
  // is focused.
  if (focused.isValid()) OpenFoundRow(focused.row(), 1);
  return true;
}

void TQELMain::VSTSelectFilesINFOChange() {
  const std::vector<int> rows = SelectedRows(*Named<QTreeView>("VSTSelectFilesINFO"));
  // Points into the model's rows instead of copying them, so the list is good only until the rows
  // change and must not be kept beyond this call.
  std::vector<const TFoundFile*> selected;
  selected.reserve(rows.size());
  for (int r : rows) selected.push_back(&select_files_->Rows()[static_cast<size_t>(r)]);
  Named<QLabel>("PanelSelectedFiles")
      ->setText(Q(SelectedCounterText(static_cast<int64_t>(rows.size()), texts_, format_)));
  Named<QLabel>("PanelSizeFiles")->setText(Q(SizeCounterText(selected, texts_, format_)));
  PreviewPane::Of(*this).VSTSelectFilesINFOChange();
}

void TQELMain::VSTSelectFilesINFOStructureChange() {
  // Counts the selection afresh rather than adjusting the old number, so it holds for inserted
  // rows, removed rows and a reset alike.
  const auto count = static_cast<int64_t>(SelectedRows(*Named<QTreeView>("VSTSelectFilesINFO")).size());
  Named<QLabel>("PanelSelectedFiles")->setText(Q(SelectedCounterText(count, texts_, format_)));
}

}  // namespace quelstor::gui
