/*
 * Fills a folder tree and a file list from the index files of the registry row in focus. A focus
 * change, a tick of the box or ShowFolder leads to BuildTree, which loads tree_ and makes one item
 * per node. Selecting an item leads to TreeViewDBSelectionChanged, which turns the item's node
 * number back into a path and lists that folder. These numbers fit just the tree_ they were made
 * from, so widget and tree_ are filled and emptied together. While a run indexes the focused
 * database, both steps empty the browser instead of reading.
 */
#include "pages/tree_browser.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QTreeWidget>

#include "browser/folder_listing.h"
#include "core/text_util.h"
#include "kit/grid_columns.h"
#include "kit/lamp.h"
#include "kit/qt_text.h"
#include "kit/results_icons.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "search/search_expression.h"

namespace quelstor::gui {

namespace {

constexpr int kNodeRole = Qt::UserRole;  // index of the node in the FolderTree

// Repaints now: the lamp must show its state while the reading holds the event loop.
void SetLamp(Lamp* lamp, bool working) {
  lamp->SetWorking(working);
  lamp->repaint();
}

}  // namespace

TreeBrowser::TreeBrowser(PageHost& host, Controls controls, IndexDbModel& registry, FoundFileModel& files,
                         QObject* parent)
    : QObject(parent),
      host_(host),
      tree_view_(controls.TreeViewDB),
      files_view_(controls.VSTreeView),
      registry_view_(controls.VSTIndexDB),
      check_(controls.CheckBoxTreeView),
      splitter_(controls.SplitterIndexHor),
      pane_(controls.PanelTreeView),
      lamp_(controls.ProgressBarTreeView),
      registry_(registry),
      files_(files) {
  setObjectName("TreeBrowser");
  files_.SetIcons(std::make_shared<FileTypeIcons>(files_view_->style()));
  // Queued: a click makes the row current before it selects it, and the build asks for the selection.
  connect(registry_view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TreeBrowser::VSTIndexDBFocusChanged, Qt::QueuedConnection);
}

void TreeBrowser::SetTreeViewOn(bool on) {
  splitter_->setVisible(on);
  pane_->setVisible(on);
  check_->setChecked(on);
}

bool TreeBrowser::TreeViewOn() const {
  return check_->isChecked();
}

int TreeBrowser::FocusedRegistryRow() const {
  const QModelIndex focused = registry_view_->currentIndex();
  const auto& rows = registry_.Rows();
  // Answers -1 for no focus as well as for a row past the end of Rows(), so callers may index
  // Rows() once they have tested for a negative row.
  return focused.isValid() && static_cast<size_t>(focused.row()) < rows.size() ? focused.row() : -1;
}

bool TreeBrowser::BeingIndexed(const std::string& real_name) {
  return host_.Run().indexing && host_.CurrentIndexName() == real_name;
}

void TreeBrowser::EmptyBrowser() {
  files_.Clear();
  files_view_->viewport()->update();
  tree_view_->setUpdatesEnabled(false);
  {
    const QSignalBlocker quiet(tree_view_);  // removing the selected node selects nothing to list
    tree_view_->clear();
  }
  tree_view_->setUpdatesEnabled(true);
  tree_ = {};
}

void TreeBrowser::VSTIndexDBFocusChanged() {
  const int row = FocusedRegistryRow();
  if (row >= 0) BuildTree(row);
}

void TreeBrowser::BuildTree(int registry_row) {
  registry_view_->viewport()->update();
  const TDatabaseEntry& entry = registry_.Rows()[static_cast<size_t>(registry_row)];
  const std::string real_name(TrimSpace(entry.RealName));
  // Tested before the box, so a database being indexed empties the browser even while the box is
  // off.
  if (BeingIndexed(real_name) || !registry_view_->selectionModel()->hasSelection()) {
    EmptyBrowser();
    return;
  }
  if (!check_->isChecked()) return;  // the browser keeps what it shows
  EmptyBrowser();
  // A new tree stands open by one level, so the next title click has to expand it.
  expand_toggle_ = false;

  SetLamp(lamp_, true);
  auto tree = LoadFolderTree(host_.Folders().databases, real_name);
  if (tree && !tree->nodes.empty()) {
    // Must be in place before setCurrentItem below: the selection handler looks the node number up
    // in tree_.
    tree_ = std::move(*tree);
    const QIcon folder = FileTypeIcons(files_view_->style()).Folder();
    std::vector<QTreeWidgetItem*> items(tree_.nodes.size());
    QList<QTreeWidgetItem*> top;
    tree_view_->setUpdatesEnabled(false);
    for (size_t i = 0; i < tree_.nodes.size(); ++i) {
      const FolderTreeNode& node = tree_.nodes[i];
      // Relies on a parent standing before its children in nodes, as items[parent] is null until
      // that node has had its turn. Node 0 is therefore a root, and top.front() below exists.
      auto* item = node.parent < 0 ? new QTreeWidgetItem
                                   : new QTreeWidgetItem(items[static_cast<size_t>(node.parent)]);
      item->setText(0, Q(node.text));
      item->setIcon(0, folder);
      item->setData(0, kNodeRole, static_cast<qulonglong>(i));
      items[i] = item;
      if (node.parent < 0) top.push_back(item);
    }
    // Child items belong to their parent from construction on; the roots have no owner until the
    // widget takes them here, in one go.
    tree_view_->addTopLevelItems(top);
    tree_view_->setUpdatesEnabled(true);
    // The first node opens one level and is selected, which lists the first folder; a folder asked
    // for by ShowFolder is opened down to and selected instead.
    top.front()->setExpanded(true);
    QTreeWidgetItem* chosen = top.front();
    if (!wanted_folder_.empty()) {
      // Drops trailing delimiters so both spellings of a folder compare equal: "/home/docs/"
      // becomes "/home/docs". The size test keeps a lone "/" from turning into an empty string.
      const auto bare = [](std::string p) {
        while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
        return p;
      };
      const std::string wanted = bare(wanted_folder_);
      for (size_t i = 0; i < tree_.nodes.size(); ++i)
        if (bare(NodePath(tree_, i)) == wanted) {
          chosen = items[i];
          // Opens the ancestors only; the chosen node itself stays closed.
          for (QTreeWidgetItem* up = chosen->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
          break;
        }
      wanted_folder_.clear();
    }
    tree_view_->setCurrentItem(chosen);
    tree_view_->scrollToItem(chosen);
  }
  SetLamp(lamp_, false);
}

void TreeBrowser::TreeViewDBSelectionChanged() {
  // Cleared before any early return, so the rows of the folder shown before never stay under a new
  // selection.
  files_.Clear();
  const QList<QTreeWidgetItem*> selected = tree_view_->selectedItems();
  if (selected.isEmpty()) return;
  const auto node = static_cast<size_t>(selected.front()->data(0, kNodeRole).toULongLong());
  if (node >= tree_.nodes.size()) return;
  const std::string path = NodePath(tree_, node);

  const int row = FocusedRegistryRow();
  if (row < 0) return;
  const TDatabaseEntry& entry = registry_.Rows()[static_cast<size_t>(row)];
  const std::string real_name(TrimSpace(entry.RealName));
  if (BeingIndexed(real_name)) {
    // Clearing the tree from within its own selection handler does not re-enter it, as
    // EmptyBrowser blocks the widget's signals.
    EmptyBrowser();
    return;
  }
  SetLamp(lamp_, true);
  auto rows = ListFolder(host_.Folders().databases, real_name, entry.NameDatabase, path, host_.Words());
  SetLamp(lamp_, false);
  // Unreadable index files list nothing; the browser shows no message.
  if (rows) files_.AppendRows(std::move(*rows));
}

bool TreeBrowser::ShowFolder(const std::string& database, const std::string& folder) {
  const auto& rows = registry_.Rows();
  int row = -1;
  for (size_t r = 0; r < rows.size() && row < 0; ++r)
    if (rows[r].NameDatabase == database) row = static_cast<int>(r);
  if (row < 0) return false;
  wanted_folder_ = folder;
  const QSignalBlocker quiet(registry_view_->selectionModel());  // the tree is built once, below
  registry_view_->selectionModel()->setCurrentIndex(
      registry_.index(row, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  registry_view_->scrollTo(registry_.index(row, 1));
  // The view repaints a changed selection on the selection model's signals, which are blocked
  // here, so the repaint is asked for by hand.
  registry_view_->viewport()->update();
  if (!TreeViewOn()) {
    // With its signals blocked the box does not run CheckBoxTreeViewChange, which would build the
    // tree a first time; the caption that handler sets is set here instead.
    const QSignalBlocker quiet_check(check_);
    SetTreeViewOn(true);
    check_->setText(Q(host_.Texts().Text("vCap1300")));
  }
  BuildTree(row);
  // BuildTree can return without using the wish, for a database being indexed or a tree that could
  // not be read; left over, it would steer the next build.
  wanted_folder_.clear();
  return true;
}

void TreeBrowser::PanelDBTreeClick() {
  if (tree_view_->topLevelItemCount() > 0) {
    tree_view_->setUpdatesEnabled(false);
    if (expand_toggle_)
      tree_view_->collapseAll();
    else
      tree_view_->expandAll();
    tree_view_->setUpdatesEnabled(true);
  }
  expand_toggle_ = !expand_toggle_;
}

void TreeBrowser::CheckBoxTreeViewChange() {
  const bool on = check_->isChecked();
  check_->setText(Q(host_.Texts().Text(on ? "vCap1300" : "vCap1305")));
  if (!on) {
    EmptyBrowser();
    return;
  }
  const int row = FocusedRegistryRow();
  if (row >= 0 && registry_view_->selectionModel()->hasSelection()) BuildTree(row);
}

void TreeBrowser::VSTreeViewHeaderClick(int column, Qt::MouseButton button) {
  // A false answer leaves both the mark and the row order as they are. sort_.descending is read
  // after this call, so the mark and the sorting use the same direction.
  if (!FoundHeaderClick(sort_, column, button == Qt::LeftButton)) return;
  if (auto* header = qobject_cast<GridHeader*>(files_view_->header()))
    header->SetSortMark(column, sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  files_.SortBy(column, sort_.descending);
}

}  // namespace quelstor::gui
