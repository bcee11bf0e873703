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
#include "main_window.h"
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

TreeBrowser& TreeBrowser::Of(TQELMain& window) {
  if (auto* b = window.findChild<TreeBrowser*>(QString(), Qt::FindDirectChildrenOnly)) return *b;
  return *new TreeBrowser(window);
}

TreeBrowser::TreeBrowser(TQELMain& window)
    : QObject(&window),
      window_(window),
      tree_view_(window.findChild<QTreeWidget*>("TreeViewDB")),
      files_view_(window.findChild<QTreeView*>("VSTreeView")),
      registry_view_(window.findChild<QTreeView*>("VSTIndexDB")),
      check_(window.findChild<QCheckBox*>("CheckBoxTreeView")) {
  setObjectName("TreeBrowser");
  window.TreeFiles()->SetIcons(std::make_shared<FileTypeIcons>(window.style()));
  // Queued: a click makes the row current before it selects it, and the build asks for the selection.
  connect(registry_view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TreeBrowser::VSTIndexDBFocusChanged, Qt::QueuedConnection);
}

void TreeBrowser::SetTreeViewOn(bool on) {
  window_.findChild<QWidget*>("SplitterIndexHor")->setVisible(on);
  window_.findChild<QWidget*>("PanelTreeView")->setVisible(on);
  check_->setChecked(on);
}

bool TreeBrowser::TreeViewOn() const {
  return check_->isChecked();
}

int TreeBrowser::FocusedRegistryRow() const {
  const QModelIndex focused = registry_view_->currentIndex();
  const auto& rows = window_.IndexDb()->Rows();
  return focused.isValid() && static_cast<size_t>(focused.row()) < rows.size() ? focused.row() : -1;
}

void TreeBrowser::EmptyBrowser() {
  window_.TreeFiles()->Clear();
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
  const TDatabaseEntry& entry = window_.IndexDb()->Rows()[static_cast<size_t>(registry_row)];
  const std::string real_name(TrimSpace(entry.RealName));
  const bool being_indexed = window_.Run().indexing && window_.CurrentIndexName() == real_name;
  if (being_indexed || !registry_view_->selectionModel()->hasSelection()) {
    EmptyBrowser();
    return;
  }
  if (!check_->isChecked()) return;  // the browser keeps what it shows
  EmptyBrowser();
  expand_toggle_ = false;

  SetLamp(window_.ProgressBarTreeView(), true);
  auto tree = LoadFolderTree(window_.Folders().databases, real_name);
  if (tree && !tree->nodes.empty()) {
    tree_ = std::move(*tree);
    const QIcon folder = FileTypeIcons(window_.style()).Folder();
    std::vector<QTreeWidgetItem*> items(tree_.nodes.size());
    QList<QTreeWidgetItem*> top;
    tree_view_->setUpdatesEnabled(false);
    for (size_t i = 0; i < tree_.nodes.size(); ++i) {
      const FolderTreeNode& node = tree_.nodes[i];
      auto* item = node.parent < 0 ? new QTreeWidgetItem
                                   : new QTreeWidgetItem(items[static_cast<size_t>(node.parent)]);
      item->setText(0, Q(node.text));
      item->setIcon(0, folder);
      item->setData(0, kNodeRole, static_cast<qulonglong>(i));
      items[i] = item;
      if (node.parent < 0) top.push_back(item);
    }
    tree_view_->addTopLevelItems(top);
    tree_view_->setUpdatesEnabled(true);
    // The first node opens one level and is selected, which lists the first folder.
    top.front()->setExpanded(true);
    tree_view_->setCurrentItem(top.front());
  }
  SetLamp(window_.ProgressBarTreeView(), false);
}

void TreeBrowser::TreeViewDBSelectionChanged() {
  FoundFileModel* files = window_.TreeFiles();
  files->Clear();
  const QList<QTreeWidgetItem*> selected = tree_view_->selectedItems();
  if (selected.isEmpty()) return;
  const auto node = static_cast<size_t>(selected.front()->data(0, kNodeRole).toULongLong());
  if (node >= tree_.nodes.size()) return;
  const std::string path = NodePath(tree_, node);

  const int row = FocusedRegistryRow();
  if (row < 0) return;
  const TDatabaseEntry& entry = window_.IndexDb()->Rows()[static_cast<size_t>(row)];
  const std::string real_name(TrimSpace(entry.RealName));
  if (window_.Run().indexing && window_.CurrentIndexName() == real_name) {
    EmptyBrowser();
    return;
  }
  SetLamp(window_.ProgressBarTreeView(), true);
  auto rows = ListFolder(window_.Folders().databases, real_name, entry.NameDatabase, path, window_.Texts(),
                         window_.Format());
  SetLamp(window_.ProgressBarTreeView(), false);
  // Unreadable index files list nothing; the browser shows no message.
  if (rows) files->AppendRows(std::move(*rows));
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
  check_->setText(Q(window_.Texts().Text(on ? "vCap1300" : "vCap1305")));
  if (!on) {
    EmptyBrowser();
    return;
  }
  const int row = FocusedRegistryRow();
  if (row >= 0 && registry_view_->selectionModel()->hasSelection()) BuildTree(row);
}

void TreeBrowser::VSTreeViewHeaderClick(int column, Qt::MouseButton button) {
  if (!FoundHeaderClick(sort_, column, button == Qt::LeftButton)) return;
  if (auto* header = qobject_cast<GridHeader*>(files_view_->header()))
    header->SetSortMark(column, sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  window_.TreeFiles()->SortBy(column, sort_.descending);
}

}  // namespace quelstor::gui
