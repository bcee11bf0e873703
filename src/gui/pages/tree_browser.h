// The database tree browser on the Index Menu page: the folders of the database focused in
// "VSTIndexDB" as a tree ("TreeViewDB"), and the entries of the folder selected there as rows of the
// results kind ("VSTreeView"). It reads nothing but the index files, so a database whose disk sits in
// a drawer can be browsed. The box "CheckBoxTreeView" switches it on and off; a click on the title
// "PanelDBTree" expands or collapses the whole tree; "ProgressBarTreeView" lights while it reads.
//
// The Index Menu page owns one browser and hands it the controls it fills. Its handlers run on the UI
// thread and read the index files there: no event is processed while a tree or a list is
// being built. While an indexing run writes the focused database the browser stays empty.
#pragma once

#include <QObject>
#include <string>

#include "browser/folder_tree.h"
#include "pages/window_page.h"
#include "search/results_list.h"

class QCheckBox;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace quelstor::gui {

class FoundFileModel;
class IndexDbModel;
class Lamp;

class TreeBrowser : public QObject {
  Q_OBJECT
 public:
  // The Index Menu page's controls the browser works with, named as their objectName.
  struct Controls {
    QTreeWidget* TreeViewDB;
    QTreeView* VSTreeView;
    QTreeView* VSTIndexDB;
    QCheckBox* CheckBoxTreeView;
    QWidget* SplitterIndexHor;
    QWidget* PanelTreeView;
    Lamp* ProgressBarTreeView;
  };
  // `registry` is the model of VSTIndexDB, `files` the one of VSTreeView. The browser follows the
  // focus of VSTIndexDB by itself.
  TreeBrowser(PageHost& host, Controls controls, IndexDbModel& registry, FoundFileModel& files,
              QObject* parent);

  // The settings file's "On" key and the Setup switch: shows the browser's pane (with its splitter)
  // and ticks its box, or unticks the box and hides the pane. The box's change handler runs when its
  // state changes.
  void SetTreeViewOn(bool on);
  bool TreeViewOn() const;

  // Event handlers.
  void VSTIndexDBFocusChanged();
  void CheckBoxTreeViewChange();
  void PanelDBTreeClick();
  void TreeViewDBSelectionChanged();
  void VSTreeViewHeaderClick(int column, Qt::MouseButton button);

  // Clears the file list and the tree.
  void EmptyBrowser();

  // "Show in database tree" of the results: switches the browser on, focuses and selects the first
  // registry row titled `database`, and selects the node of `folder` (a path with its trailing
  // delimiter, as a hit's Folder) in its tree, which lists that folder. False when no row has that
  // title; a folder the tree does not hold leaves its first node selected.
  bool ShowFolder(const std::string& database, const std::string& folder);

  // The tree shown (empty when the tree widget is empty).
  const FolderTree& Tree() const { return tree_; }

 private:
  void BuildTree(int registry_row);
  int FocusedRegistryRow() const;
  // Whether an indexing run is writing the index files of `real_name` now.
  bool BeingIndexed(const std::string& real_name);

  PageHost& host_;
  QTreeWidget* tree_view_;
  QTreeView* files_view_;
  QTreeView* registry_view_;
  QCheckBox* check_;
  QWidget* splitter_;
  QWidget* pane_;
  Lamp* lamp_;
  IndexDbModel& registry_;
  FoundFileModel& files_;
  FolderTree tree_;
  bool expand_toggle_ = false;  // raised: the next title click collapses the tree
  std::string wanted_folder_;   // ShowFolder: the node the next tree built selects
  FoundSortState sort_;
};

}  // namespace quelstor::gui
