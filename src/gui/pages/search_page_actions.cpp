// What the user does with the hits: the results bar (All, None, Open, Clipboard, Copy, Move, Delete,
// Export), the context menu of the list and its shortcuts. The file work itself is the engine's
// (fileops/): this side picks the rows, finds their paths on disk again, asks the questions, shows
// the progress with its Stop, and says at the end what could not be done and why.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "dialogs/delete_files_main.h"
#include "fileops/trash.h"
#include "kit/file_url.h"
#include "kit/qt_text.h"
#include "pages/found_file_model.h"
#include "pages/search_page.h"
#include "search/hit_export.h"
#include "search/stored_path.h"

namespace quelstor::gui {

namespace {

constexpr int kWindowsWithoutAsking = 10;  // Open: more folder windows than this are asked first
constexpr int kNamesPerGroup = 12;         // a summary names this many entries of each kind

// The path of a hit as stored, and as found on disk again (the stored one when it cannot be found).
std::string StoredPathOf(const TFoundFile& f) {
  return f.Folder + f.Name;
}
std::string DiskPathOf(const TFoundFile& f) {
  const ResolvedPath resolved = ResolveStoredPath(StoredPathOf(f));
  return resolved.outcome == StoredPathOutcome::kFound ? resolved.path : StoredPathOf(f);
}

QString Shown(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// Full paths one per line, and the same entries as file URLs for file managers.
QMimeData* PathsMime(const std::vector<std::string>& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  QStringList lines;
  for (const std::string& p : paths) {
    urls << FileUrlOfBytes(p);
    lines << Shown(p);
  }
  mime->setUrls(urls);
  mime->setText(lines.join('\n'));
  return mime;
}

// The summary lines of one kind of outcome: a heading, then up to kNamesPerGroup names.
void AddGroup(QStringList& lines, const QString& heading, const QStringList& names) {
  if (names.isEmpty()) return;
  lines << heading.arg(names.size());
  for (int i = 0; i < std::min<qsizetype>(names.size(), kNamesPerGroup); ++i) lines << "    " + names[i];
  if (names.size() > kNamesPerGroup)
    lines << QObject::tr("    … and %1 more").arg(names.size() - kNamesPerGroup);
}

}  // namespace

void SearchPage::ConnectResultActions() {
  const std::array<void (SearchPage::*)(), 8> handlers = {
      &SearchPage::BitBtnAllFilesClick,    &SearchPage::BitBtnNoneFilesClick,
      &SearchPage::BitBtnOpenFilesClick,   &SearchPage::BitBtnClipboardFilesClick,
      &SearchPage::BitBtnCopyFilesClick,   &SearchPage::BitBtnMoveFilesClick,
      &SearchPage::BitBtnDeleteFilesClick, &SearchPage::BitBtnExportFilesClick};
  for (size_t i = 0; i < handlers.size(); ++i)
    connect(ResultButtons[i], &QPushButton::clicked, this, handlers[i]);

  VSTSelectFilesINFO->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VSTSelectFilesINFO, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = MakeResultsMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(VSTSelectFilesINFO->viewport()->mapToGlobal(at));
  });
  // Dragging rows out: the model gives the files (or their paths) for the selected rows.
  VSTSelectFilesINFO->setDragEnabled(true);
  VSTSelectFilesINFO->setDragDropMode(QAbstractItemView::DragOnly);
  VSTSelectFilesINFO->setDefaultDropAction(Qt::CopyAction);

  QWidget* window = &host_.Window();
  questions_.destination_folder = [window] {
    return QFileDialog::getExistingDirectory(window, tr("Destination folder"),
                                             QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
  };
  questions_.export_file = [window] {
    return QFileDialog::getSaveFileName(
        window, tr("Export the results"),
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/results.csv",
        tr("CSV files (*.csv);;All files (*)"));
  };
  questions_.conflict = [window](const std::string& source, const std::string& target) {
    QMessageBox box(QMessageBox::Question, window->windowTitle(),
                    tr("%1 is already there.\n\nIncoming: %2").arg(Shown(target), Shown(source)),
                    QMessageBox::NoButton, window);
    box.setObjectName("ConflictQuestion");
    QPushButton* skip = box.addButton(tr("Skip"), QMessageBox::RejectRole);
    QPushButton* replace = box.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    QPushButton* both = box.addButton(tr("Keep both"), QMessageBox::AcceptRole);
    QPushButton* stop = box.addButton(tr("Stop"), QMessageBox::ResetRole);
    box.setDefaultButton(skip);
    auto* all = new QCheckBox(tr("Apply to all"), &box);
    box.setCheckBox(all);
    box.exec();
    ConflictAnswer answer;
    answer.apply_to_all = all->isChecked();
    if (box.clickedButton() == replace)
      answer.choice = ConflictChoice::kReplace;
    else if (box.clickedButton() == both)
      answer.choice = ConflictChoice::kKeepBoth;
    else if (box.clickedButton() == stop)
      answer.choice = ConflictChoice::kStop;
    return answer;
  };
  questions_.delete_choice = [window](int count, bool permanent_first) {
    TDeleteFilesMain* form = window->findChild<TDeleteFilesMain*>();
    std::unique_ptr<TDeleteFilesMain> own;
    if (form == nullptr) {
      own = std::make_unique<TDeleteFilesMain>(window);
      form = own.get();
    }
    return form->Ask(count, permanent_first);
  };
  questions_.confirm_permanent = [window](int count) {
    QMessageBox box(
        QMessageBox::Warning, window->windowTitle(),
        tr("Delete %n entries for good? They do not go to the trash and cannot be brought back.", "", count),
        QMessageBox::NoButton, window);
    box.setObjectName("ConfirmPermanent");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    QPushButton* erase = box.addButton(tr("Delete permanently"), QMessageBox::DestructiveRole);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == erase;
  };
  questions_.open_many = [window](int folders) {
    return QMessageBox::question(window, window->windowTitle(), tr("Open %1 folder windows?").arg(folders)) ==
           QMessageBox::Yes;
  };
}

void SearchPage::SetResultsBarOn(bool on) {
  results_bar_on_ = on;
  PanelButtonFiles->setVisible(on);
}

std::vector<int> SearchPage::SelectedShownRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : VSTSelectFilesINFO->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const int shown = select_files_->rowCount();
  rows.erase(std::remove_if(rows.begin(), rows.end(), [shown](int r) { return r < 0 || r >= shown; }),
             rows.end());
  return rows;
}

// A file operation waits for the search to end and runs one at a time.
bool SearchPage::ActionMayStart() {
  if (run_.search) {
    ShowStopSearch();
    return false;
  }
  return !file_action_on_;
}

void SearchPage::BitBtnAllFilesClick() {
  VSTSelectFilesINFO->selectAll();
}

void SearchPage::BitBtnNoneFilesClick() {
  VSTSelectFilesINFO->clearSelection();
}

void SearchPage::OpenFolders(const std::vector<int>& rows) {
  std::vector<int> firsts;  // one row per distinct folder, in the shown order
  std::set<std::string> seen;
  for (int r : rows)
    if (seen.insert(select_files_->Rows()[static_cast<size_t>(r)].Folder).second) firsts.push_back(r);
  if (firsts.empty()) return;
  if (static_cast<int>(firsts.size()) > kWindowsWithoutAsking &&
      !questions_.open_many(static_cast<int>(firsts.size())))
    return;
  for (int r : firsts) OpenFoundRow(r, 2);
}

void SearchPage::BitBtnOpenFilesClick() {
  OpenFolders(SelectedShownRows());
}

void SearchPage::OpenSelectedFiles() {
  const std::vector<int> rows = SelectedShownRows();
  if (static_cast<int>(rows.size()) > kWindowsWithoutAsking &&
      !questions_.open_many(static_cast<int>(rows.size())))
    return;
  for (int r : rows) OpenFoundRow(r, 1);
}

void SearchPage::BitBtnClipboardFilesClick() {
  std::vector<std::string> paths;
  for (int r : SelectedShownRows())
    paths.push_back(DiskPathOf(select_files_->Rows()[static_cast<size_t>(r)]));
  if (paths.empty()) return;
  QApplication::clipboard()->setMimeData(PathsMime(paths));
}

void SearchPage::CopySelectedNames() {
  QStringList names;
  for (int r : SelectedShownRows()) names << Shown(select_files_->Rows()[static_cast<size_t>(r)].Name);
  if (!names.isEmpty()) QApplication::clipboard()->setText(names.join('\n'));
}

void SearchPage::BitBtnCopyFilesClick() {
  TransferSelected(FileOpMode::kCopy);
}

void SearchPage::BitBtnMoveFilesClick() {
  TransferSelected(FileOpMode::kMove);
}

void SearchPage::TransferSelected(FileOpMode mode) {
  if (!ActionMayStart()) return;
  const std::vector<int> rows = SelectedShownRows();
  if (rows.empty()) return;
  const QString destination = questions_.destination_folder();
  if (destination.isEmpty()) return;
  const bool moving = mode == FileOpMode::kMove;

  // The rows as items; a stored name that matches several entries on disk is not guessed at.
  std::vector<FileOpItem> items;
  std::vector<int> item_rows;
  QStringList ambiguous;
  for (int r : rows) {
    const TFoundFile& f = select_files_->Rows()[static_cast<size_t>(r)];
    const ResolvedPath resolved = ResolveStoredPath(StoredPathOf(f));
    if (resolved.outcome == StoredPathOutcome::kAmbiguous ||
        resolved.outcome == StoredPathOutcome::kUnreadable) {
      ambiguous << Shown(StoredPathOf(f));
      continue;
    }
    FileOpItem item;
    item.source = resolved.outcome == StoredPathOutcome::kFound ? resolved.path : StoredPathOf(f);
    while (item.source.size() > 1 && item.source.back() == '/') item.source.pop_back();
    if (!f.IsFolder()) {
      item.indexed_size = ParseInt64(f.SizeBytes, -1);
      item.indexed_modified = ParseInt64(f.ModifiedSeconds, INT64_MIN);
    }
    items.push_back(std::move(item));
    item_rows.push_back(r);
  }

  QProgressDialog progress(moving ? tr("Moving files…") : tr("Copying files…"), tr("Stop"), 0, 1000,
                           &host_.Window());
  progress.setObjectName("FileActionProgress");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(400);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  FileOpHooks hooks;
  hooks.conflict = questions_.conflict;
  hooks.progress = [&progress](uint64_t done, uint64_t total, size_t) {
    progress.setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  };
  file_action_on_ = true;
  const std::vector<FileOpResult> results =
      CopyOrMoveFiles(items, QFile::encodeName(destination).toStdString(), mode, hooks);
  file_action_on_ = false;
  progress.close();

  std::map<FileOpOutcome, QStringList> by;
  QStringList changed;
  std::vector<int> gone_rows;
  int done = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const FileOpResult& r = results[i];
    by[r.outcome] << Shown(r.source);
    if (r.changed) changed << Shown(r.source);
    if (r.outcome == FileOpOutcome::kDone) {
      ++done;
      if (moving) gone_rows.push_back(item_rows[i]);
    }
  }
  QStringList lines;
  lines << (moving ? tr("Moved %1 of %2.") : tr("Copied %1 of %2.")).arg(done).arg(rows.size());
  AddGroup(lines, tr("Not there, its disk is not connected (%1):"), by[FileOpOutcome::kNotConnected]);
  AddGroup(lines, tr("Gone since the index (%1):"), by[FileOpOutcome::kVanished]);
  AddGroup(lines, tr("Changed since the index, done all the same (%1):"), changed);
  AddGroup(lines, tr("Skipped, the name was taken (%1):"), by[FileOpOutcome::kSkipped]);
  AddGroup(lines, tr("The destination is full; nothing of these was left there (%1):"),
           by[FileOpOutcome::kNoSpace]);
  AddGroup(lines, tr("Permission refused (%1):"), by[FileOpOutcome::kDenied]);
  AddGroup(lines, tr("Copied, but the original could not be removed: it is in both places (%1):"),
           by[FileOpOutcome::kSourceKept]);
  AddGroup(lines, tr("A folder cannot go into itself (%1):"), by[FileOpOutcome::kIntoItself]);
  AddGroup(lines, tr("Not a file or folder (%1):"), by[FileOpOutcome::kUnsupported]);
  AddGroup(lines, tr("Failed (%1):"), by[FileOpOutcome::kFailed]);
  AddGroup(lines, tr("Stopped before they were done (%1):"), by[FileOpOutcome::kStopped]);
  AddGroup(lines,
           tr("Left alone: the catalogue keeps a line break as \"?\" and the name matches several "
              "entries, or its folder cannot be read (%1):"),
           ambiguous);
  ShowActionSummary(moving ? tr("Move") : tr("Copy"), lines, done != static_cast<int>(rows.size()));
  RowsLeftTheirPlace(gone_rows);
}

void SearchPage::BitBtnDeleteFilesClick() {
  DeleteSelectedFiles(false);
}

void SearchPage::DeleteSelectedFiles(bool permanent_first) {
  if (!ActionMayStart()) return;
  const std::vector<int> rows = SelectedShownRows();
  if (rows.empty()) return;
  const int choice = questions_.delete_choice(static_cast<int>(rows.size()), permanent_first);
  if (choice == 0) return;
  const bool permanent = choice == 2;
  if (permanent && !questions_.confirm_permanent(static_cast<int>(rows.size()))) return;

  QStringList missing, refused, failed, ambiguous;
  std::vector<int> gone_rows;
  const std::time_t now = std::time(nullptr);
  file_action_on_ = true;
  for (int r : rows) {
    const TFoundFile& f = select_files_->Rows()[static_cast<size_t>(r)];
    const ResolvedPath resolved = ResolveStoredPath(StoredPathOf(f));
    const QString shown = Shown(StoredPathOf(f));
    if (resolved.outcome == StoredPathOutcome::kMissing) {
      missing << shown;
      continue;
    }
    if (resolved.outcome != StoredPathOutcome::kFound) {
      ambiguous << shown;
      continue;
    }
    std::string path = resolved.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    int error = 0;
    if (permanent) {
      error = DeletePermanently(path);
    } else if (auto trashed = MoveToTrash(path, now); !trashed.ok()) {
      error = trashed.error().code;
    }
    if (error == 0) {
      gone_rows.push_back(r);
    } else {
      const QString line = shown + " (" + Q(ErrnoText(error)) + ")";
      (error == EACCES || error == EPERM || error == EROFS ? refused : failed) << line;
    }
  }
  file_action_on_ = false;

  QStringList lines;
  lines << (permanent ? tr("Deleted %1 of %2.") : tr("Moved %1 of %2 to the trash."))
               .arg(gone_rows.size())
               .arg(rows.size());
  AddGroup(lines, tr("Not there, its disk is not connected or it is gone (%1):"), missing);
  AddGroup(lines, tr("Permission refused (%1):"), refused);
  AddGroup(lines, permanent ? tr("Failed (%1):") : tr("No trash could take them (%1):"), failed);
  AddGroup(lines, tr("Left alone: the name matches several entries on disk (%1):"), ambiguous);
  ShowActionSummary(permanent ? tr("Delete") : tr("Trash"), lines, gone_rows.size() != rows.size());
  RowsLeftTheirPlace(gone_rows);
}

void SearchPage::BitBtnExportFilesClick() {
  std::vector<int> rows = SelectedShownRows();
  if (rows.empty())
    for (int r = 0; r < select_files_->rowCount(); ++r) rows.push_back(r);
  if (rows.empty()) return;
  const QString file = questions_.export_file();
  if (file.isEmpty()) return;
  std::string csv = CsvHeader();
  for (int r : rows) AppendCsvRow(csv, select_files_->Rows()[static_cast<size_t>(r)]);
  if (const Status failed = WriteFileAtomically(QFile::encodeName(file).toStdString(), csv))
    ShowActionSummary(tr("Export"), {tr("%1 could not be written: %2").arg(file, Q(failed->message))}, true);
}

void SearchPage::ShowFocusedInTree() {
  const QModelIndex focused = VSTSelectFilesINFO->currentIndex();
  if (!focused.isValid() || !show_in_tree_) return;
  const TFoundFile& f = select_files_->Rows()[static_cast<size_t>(focused.row())];
  show_in_tree_(f.Database, f.Folder);
}

// Moved or trashed hits leave the list; their databases no longer match their disks.
void SearchPage::RowsLeftTheirPlace(const std::vector<int>& rows) {
  if (rows.empty()) return;
  for (int r : rows) {
    const std::string& db = select_files_->Rows()[static_cast<size_t>(r)].Database;
    if (std::find(changed_databases_.begin(), changed_databases_.end(), db) == changed_databases_.end())
      changed_databases_.push_back(db);
  }
  select_files_->RemoveShownRows(rows);
  QStringList names;
  for (const std::string& db : changed_databases_) names << Q(db);
  PanelFoundFiles->setToolTip(tr("Changed on disk since their last index: %1").arg(names.join(", ")));
  VSTSelectFilesINFOChange();
}

// Beside the window, holding nothing up.
void SearchPage::ShowActionSummary(const QString& title, const QStringList& lines, bool trouble) {
  auto* box = new QMessageBox(trouble ? QMessageBox::Warning : QMessageBox::Information,
                              host_.Window().windowTitle() + " - " + title, lines.join('\n'), QMessageBox::Ok,
                              &host_.Window());
  box->setObjectName("FileActionSummary");
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

QMenu* SearchPage::MakeResultsMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("ResultsMenu");
  const bool any = VSTSelectFilesINFO->selectionModel()->hasSelection();
  const bool rows = select_files_->rowCount() > 0;
  const auto add = [&](const char* name, const QString& text, void (SearchPage::*handler)(), bool enabled,
                       const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(text, this, handler);
    a->setObjectName(name);
    a->setEnabled(enabled);
    if (!keys.isEmpty()) {
      a->setShortcut(keys);
      a->setShortcutVisibleInContextMenu(true);
    }
  };
  add("ActionOpenFile", tr("Open"), &SearchPage::OpenSelectedFiles, any);
  add("ActionOpenFolder", tr("Open folder"), &SearchPage::BitBtnOpenFilesClick, any);
  menu->addSeparator();
  add("ActionCopyName", tr("Copy name"), &SearchPage::CopySelectedNames, any);
  add("ActionCopyPath", tr("Copy full path"), &SearchPage::BitBtnClipboardFilesClick, any,
      QKeySequence::Copy);
  menu->addSeparator();
  add("ActionCopyTo", tr("Copy to…"), &SearchPage::BitBtnCopyFilesClick, any);
  add("ActionMoveTo", tr("Move to…"), &SearchPage::BitBtnMoveFilesClick, any);
  add("ActionTrash", tr("Move to trash…"), &SearchPage::BitBtnDeleteFilesClick, any, QKeySequence::Delete);
  QAction* permanent =
      menu->addAction(tr("Delete permanently…"), this, [this] { DeleteSelectedFiles(true); });
  permanent->setObjectName("ActionDeletePermanently");
  permanent->setEnabled(any);
  permanent->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  permanent->setShortcutVisibleInContextMenu(true);
  menu->addSeparator();
  add("ActionExport", tr("Export to CSV…"), &SearchPage::BitBtnExportFilesClick, rows);
  add("ActionSelectAll", tr("Select all"), &SearchPage::BitBtnAllFilesClick, rows, QKeySequence::SelectAll);
  add("ActionSelectNone", tr("Select none"), &SearchPage::BitBtnNoneFilesClick, any);
  menu->addSeparator();
  add("ActionShowInTree", tr("Show in database tree"), &SearchPage::ShowFocusedInTree,
      VSTSelectFilesINFO->currentIndex().isValid() && show_in_tree_ != nullptr);
  return menu;
}

bool SearchPage::VSTSelectFilesINFOShortcut(const QKeyEvent& key) {
  if (key.matches(QKeySequence::Copy)) {
    BitBtnClipboardFilesClick();
    return true;
  }
  if (key.matches(QKeySequence::SelectAll)) {
    BitBtnAllFilesClick();
    return true;
  }
  if (key.key() == Qt::Key_Delete) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
      DeleteSelectedFiles(mods == Qt::ShiftModifier);
      return true;
    }
  }
  return false;
}

}  // namespace quelstor::gui
