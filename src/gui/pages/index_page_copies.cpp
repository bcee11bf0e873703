// The Index Menu page and the copies across disks: "Files with no copy…" from the registry grid's
// context menu, and "Show copies" of the files of the database tree; both list what they find in the
// Search page's results list.
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include "core/registry.h"
#include "dialogs/no_copy_main.h"
#include "kit/qt_text.h"
#include "pages/found_copies.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"

namespace quelstor::gui {

namespace {

std::vector<CatalogueDatabase> IndexedOf(const std::vector<TDatabaseEntry>& rows) {
  std::vector<CatalogueDatabase> out;
  for (const TSearchDatabaseRow& r : BuildSearchRows(rows)) out.push_back({r.RealName, r.NameDatabase});
  return out;
}

}  // namespace

void IndexPage::ConnectCopies() {
  VSTIndexDB->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VSTIndexDB, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = MakeIndexMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(VSTIndexDB->viewport()->mapToGlobal(at));
  });
  VSTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VSTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    auto* menu = new QMenu(this);
    menu->setObjectName("TreeFilesMenu");
    QAction* copies = menu->addAction(Q(texts_.Text("vCap6150")), this, [this] {
      QTimer::singleShot(0, this, &IndexPage::ShowCopiesOfTreeFiles);
    });
    copies->setObjectName("ActionShowCopies");
    copies->setEnabled(VSTreeView->selectionModel()->hasSelection());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(VSTreeView->viewport()->mapToGlobal(at));
  });
}

QMenu* IndexPage::MakeIndexMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("IndexMenu");
  // Queued: the dialog's own event loop must not run while the menu is still handling its click (the
  // menu deletes itself on closing).
  QAction* no_copy = menu->addAction(Q(texts_.Text("vCap6175")), this,
                                     [this] { QTimer::singleShot(0, this, &IndexPage::NoCopyClick); });
  no_copy->setObjectName("ActionNoCopy");
  no_copy->setToolTip(Q(texts_.Text("vHlp6175")));
  no_copy->setEnabled(!BuildSearchRows(index_db_->Rows()).empty());
  return menu;
}

void IndexPage::NoCopyClick() {
  // The results list is the Search page's: a search under way owns it.
  if (RefuseWhileBusy()) return;
  host_.RefreshRegistry();
  const std::vector<CatalogueDatabase> databases = IndexedOf(index_db_->Rows());
  if (databases.empty()) return;
  std::string focused;
  const QModelIndex at = VSTIndexDB->currentIndex();
  if (at.isValid() && static_cast<size_t>(at.row()) < index_db_->Rows().size())
    focused = index_db_->Rows()[static_cast<size_t>(at.row())].RealName;
  TNoCopyMain dialog(texts_, &host_.Window());
  dialog.SetDatabases(databases, focused.empty() ? databases.front().real_name : focused);
  bool accepted = false;
  RunIndexMenuDialog([&] { accepted = dialog.exec() == QDialog::Accepted; });
  if (!accepted) return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  FoundListing unique = FilesWithNoCopy(dialog.Check(), dialog.Within(), folders_.databases, words_);
  QApplication::restoreOverrideCursor();
  if (!unique.unreadable.isEmpty()) {
    // A database that cannot be read would make every file look unique: nothing is listed.
    QMessageBox box(QMessageBox::Warning, host_.Window().windowTitle(), Q(texts_.Text("vCap6180")),
                    QMessageBox::Ok, &host_.Window());
    box.setObjectName("NoCopyUnreadable");
    box.setInformativeText(unique.unreadable.join('\n'));
    box.exec();
    return;
  }
  const QString hint = Q(texts_.Text("vCap6185"))
                           .arg(Q(words_.Count(static_cast<int64_t>(unique.rows.size()))))
                           .arg(Q(words_.Size(static_cast<int64_t>(unique.total_size))));
  if (show_results_) show_results_(std::move(unique.rows), hint);
}

void IndexPage::ShowCopiesOfTreeFiles() {
  if (run_.search) {
    ShowStopSearch();
    return;
  }
  std::vector<TFoundFile> files;
  for (const QModelIndex& index : VSTreeView->selectionModel()->selectedRows())
    if (static_cast<size_t>(index.row()) < tree_files_->Rows().size())
      files.push_back(tree_files_->Rows()[static_cast<size_t>(index.row())]);
  if (files.empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FoundListing copies = CopiesOf(files, IndexedOf(index_db_->Rows()), folders_.databases, words_);
  QApplication::restoreOverrideCursor();
  const QString named = files.size() == 1 ? Q(files.front().Name) : QString::number(files.size());
  QString hint = Q(texts_.Text("vCap6155")).arg(named).arg(static_cast<qlonglong>(copies.rows.size()));
  if (!copies.unreadable.isEmpty())
    hint += " - " + Q(texts_.Text("vCap6190")).arg(copies.unreadable.join("; "));
  if (show_results_) show_results_(std::move(copies.rows), hint);
}

}  // namespace quelstor::gui
