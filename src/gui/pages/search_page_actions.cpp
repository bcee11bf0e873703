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
#include <QTimer>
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
#include "shell/ui_text.h"

namespace quelstor::gui {

namespace {

constexpr int kWindowsWithoutAsking = 10;  // Open: more folder windows than this are asked first
constexpr int kNamesPerGroup = 12;         // a summary names this many entries of each kind

// The path of a hit as stored, and as found on disk again (the stored one when it cannot be found).
std::string StoredPathOf(const TFoundFile& f) {
  // Nothing is put between the two parts, so Folder has to bring its own trailing slash: "/a/b/"
  // and "c.txt" give "/a/b/c.txt".
  return f.Folder + f.Name;
}
std::string DiskPathOf(const TFoundFile& f) {
  // Any outcome but kFound falls back to the stored path, so the result need not exist on disk.
  // TransferSelected and DeleteSelectedFiles therefore call ResolveStoredPath themselves: they
  // have to keep a missing entry apart from an ambiguous one.
  const ResolvedPath resolved = ResolveStoredPath(StoredPathOf(f));
  return resolved.outcome == StoredPathOutcome::kFound ? resolved.path : StoredPathOf(f);
}

// The current text of a key of the language files.
QString T(const UiText& texts, const char* key) {
  return Q(texts.Text(key));
}

QString Shown(const std::string& path) {
  // For labels and text only. Decoding can lose bytes that are not valid in the file system's
  // encoding, so file work and URLs keep the original std::string.
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// Full paths one per line, and the same entries as file URLs for file managers.
QMimeData* PathsMime(const std::vector<std::string>& paths) {
  // The caller has to hand the object on; BitBtnClipboardFilesClick gives it to the clipboard,
  // which takes ownership.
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
void AddGroup(const UiText& texts, QStringList& lines, const QString& heading, const QStringList& names) {
  if (names.isEmpty()) return;
  // The count goes into the heading alone and the names are added untouched, so a file name that
  // contains "%1" is not taken for a placeholder.
  lines << heading.arg(names.size());
  for (int i = 0; i < std::min<qsizetype>(names.size(), kNamesPerGroup); ++i) lines << "    " + names[i];
  // With 15 names the heading says 15, the first 12 are listed and this last line counts the other
  // 3. With exactly 12 there is no such line.
  if (names.size() > kNamesPerGroup)
    lines << ("    " + T(texts, "vCap6030")).arg(names.size() - kNamesPerGroup);
}

}  // namespace

// Needs the buttons, the list and its viewport to exist already. It also fills questions_ with the
// dialogs, so a replacement set through Questions() has to come after this call or it is
// overwritten.
void SearchPage::ConnectResultActions() {
  const std::array<void (SearchPage::*)(), 8> handlers = {
      &SearchPage::BitBtnAllFilesClick,    &SearchPage::BitBtnNoneFilesClick,
      &SearchPage::BitBtnOpenFilesClick,   &SearchPage::BitBtnClipboardFilesClick,
      &SearchPage::BitBtnCopyFilesClick,   &SearchPage::BitBtnMoveFilesClick,
      &SearchPage::BitBtnDeleteFilesClick, &SearchPage::BitBtnExportFilesClick};
  // Handlers and buttons are paired by index alone: a button inserted or moved in ResultButtons
  // needs the same change in the array above.
  for (size_t i = 0; i < handlers.size(); ++i)
    connect(ResultButtons[i], &QPushButton::clicked, this, handlers[i]);

  VSTSelectFilesINFO->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VSTSelectFilesINFO, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = MakeResultsMenu(this);
    // popup() returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes. For a scroll area such as this list the requested position is in viewport
    // coordinates, hence the mapping through viewport().
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(VSTSelectFilesINFO->viewport()->mapToGlobal(at));
  });
  // Dragging rows out: the model gives the files (or their paths) for the selected rows.
  VSTSelectFilesINFO->setDragEnabled(true);
  VSTSelectFilesINFO->setDragDropMode(QAbstractItemView::DragOnly);
  // QAbstractItemView clears or removes the dragged rows itself when a drag ends as a move, so
  // copying is the action offered by default.
  VSTSelectFilesINFO->setDefaultDropAction(Qt::CopyAction);

  QWidget* window = &host_.Window();
  // The dialogs hold the texts by reference and look each one up when the question is asked, so
  // they follow a later change of language. The reference also ties these functions to the life of
  // the page.
  questions_.destination_folder = [window, &texts = texts_] {
    return QFileDialog::getExistingDirectory(window, T(texts, "vCap6012"),
                                             QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
  };
  questions_.export_file = [window, &texts = texts_] {
    return QFileDialog::getSaveFileName(
        window, T(texts, "vCap6013"),
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/results.csv",
        T(texts, "vCap6014") + " (*.csv);;" + T(texts, "vCap6015") + " (*)");
  };
  questions_.conflict = [window, &texts = texts_](const std::string& source, const std::string& target) {
    QMessageBox box(
        QMessageBox::Question, window->windowTitle(),
        T(texts, "vCap6016").arg(Shown(target)) + "\n\n" + T(texts, "vCap6017").arg(Shown(source)),
        QMessageBox::NoButton, window);
    box.setObjectName("ConflictQuestion");
    // Skip is the only button with the reject role, so Qt also takes Escape or closing the box as
    // Skip. Giving that role to a second button would end this.
    QPushButton* skip = box.addButton(T(texts, "vCap6018"), QMessageBox::RejectRole);
    QPushButton* replace = box.addButton(T(texts, "vCap6019"), QMessageBox::DestructiveRole);
    QPushButton* both = box.addButton(T(texts, "vCap6020"), QMessageBox::AcceptRole);
    QPushButton* stop = box.addButton(T(texts, "vCap6021"), QMessageBox::ResetRole);
    box.setDefaultButton(skip);
    auto* all = new QCheckBox(T(texts, "vCap6022"), &box);
    box.setCheckBox(all);
    box.exec();
    // Only three buttons set the choice; Skip leaves it at the default of ConflictAnswer. The
    // check box is read whichever button was clicked, so "apply to all" can go with Skip too.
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
    // Declared outside the branch so that a form made here lives until Ask() has returned. A form
    // that already exists under the window is used instead and is not owned here.
    std::unique_ptr<TDeleteFilesMain> own;
    if (form == nullptr) {
      own = std::make_unique<TDeleteFilesMain>(window);
      form = own.get();
    }
    return form->Ask(count, permanent_first);
  };
  questions_.confirm_permanent = [window, &texts = texts_](int count) {
    QMessageBox box(QMessageBox::Warning, window->windowTitle(), T(texts, "vCap6023").arg(count),
                    QMessageBox::NoButton, window);
    box.setObjectName("ConfirmPermanent");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    QPushButton* erase = box.addButton(T(texts, "vCap6024"), QMessageBox::DestructiveRole);
    box.setDefaultButton(cancel);
    box.exec();
    // Only a click on the erase button counts as consent; Enter on the default button, Escape and
    // closing the box all end as a refusal.
    return box.clickedButton() == erase;
  };
  questions_.open_many = [window, &texts = texts_](int folders) {
    return QMessageBox::question(window, window->windowTitle(), T(texts, "vCap6025").arg(folders)) ==
           QMessageBox::Yes;
  };
}

void SearchPage::SetResultsBarOn(bool on) {
  // The switch is kept apart from the widget because isVisible() is also false while a parent of
  // the bar is hidden.
  results_bar_on_ = on;
  PanelButtonFiles->setVisible(on);
}

std::vector<int> SearchPage::SelectedShownRows() const {
  std::vector<int> rows;
  // Ranges come in the order of selection and may repeat a row, for instance when its cells lie in
  // several ranges. Ranges 4-5, 1-2 and 2-2 give 4, 5, 1, 2, 2, which sorting and unique() turn
  // into 1, 2, 4, 5.
  for (const QItemSelectionRange& range : VSTSelectFilesINFO->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // The callers use the numbers directly as indexes into Rows(), so what is returned has to be
  // ascending, without duplicates and within 0 to rowCount() - 1. The numbers hold only until rows
  // are removed or replaced.
  const int shown = select_files_->rowCount();
  rows.erase(std::remove_if(rows.begin(), rows.end(), [shown](int r) { return r < 0 || r >= shown; }),
             rows.end());
  return rows;
}

// A file operation waits for the search to end and runs one at a time.
bool SearchPage::ActionMayStart() {
  // Refused with a message, since a search under way can still change the rows that the action
  // would refer to by number.
  if (run_.search) {
    ShowStopSearch();
    return false;
  }
  // The progress callback of TransferSelected turns the event loop, so a second click or shortcut
  // can arrive in the middle of a transfer. It is dropped without a message.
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
  // The limit counts distinct folders, not hits: 30 hits in 3 folders open at once, 10 folders
  // still do, and 11 are asked about first.
  if (static_cast<int>(firsts.size()) > kWindowsWithoutAsking &&
      !questions_.open_many(static_cast<int>(firsts.size())))
    return;
  // The column tells OpenFoundRow what to open: 2 for the folder here, 1 for the file in
  // OpenSelectedFiles.
  for (int r : firsts) OpenFoundRow(r, 2);
}

void SearchPage::BitBtnOpenFilesClick() {
  OpenFolders(SelectedShownRows());
}

void SearchPage::OpenSelectedFiles() {
  const std::vector<int> rows = SelectedShownRows();
  // Here each selected row counts, even when many share one folder, because each opens its own
  // file. The question is the one OpenFolders uses, given the number of rows.
  if (static_cast<int>(rows.size()) > kWindowsWithoutAsking &&
      !questions_.open_many(static_cast<int>(rows.size())))
    return;
  for (int r : rows) OpenFoundRow(r, 1);
}

void SearchPage::BitBtnClipboardFilesClick() {
  std::vector<std::string> paths;
  for (int r : SelectedShownRows())
    paths.push_back(DiskPathOf(select_files_->Rows()[static_cast<size_t>(r)]));
  // With nothing selected the clipboard keeps what it held.
  if (paths.empty()) return;
  QApplication::clipboard()->setMimeData(PathsMime(paths));
}

void SearchPage::CopySelectedNames() {
  QStringList names;
  // Uses the names as stored, without a look at the disk, and puts only text on the clipboard; the
  // paths with their file URLs come from BitBtnClipboardFilesClick.
  for (int r : SelectedShownRows()) names << Shown(select_files_->Rows()[static_cast<size_t>(r)].Name);
  if (!names.isEmpty()) QApplication::clipboard()->setText(names.join('\n'));
}

void SearchPage::BitBtnCopyFilesClick() {
  TransferSelected(FileOpMode::kCopy);
}

void SearchPage::BitBtnMoveFilesClick() {
  TransferSelected(FileOpMode::kMove);
}

// Resolves the selected rows into items, lets CopyOrMoveFiles work through them under a progress
// dialog, then sorts the results by outcome into one summary. Rows leave the list only after a
// move, and only at the very end, because everything before that refers to them by number.
void SearchPage::TransferSelected(FileOpMode mode) {
  if (!ActionMayStart()) return;
  const std::vector<int> rows = SelectedShownRows();
  if (rows.empty()) return;
  const QString destination = questions_.destination_folder();
  if (destination.isEmpty()) return;
  const bool moving = mode == FileOpMode::kMove;

  // The rows as items; a stored name that matches several entries on disk is not guessed at.
  std::vector<FileOpItem> items;
  // Runs in step with items: item_rows[i] is the shown row of items[i]. With rows 2, 5 and 7
  // selected and 5 ambiguous, it holds 2 and 7, so the result at index 1 belongs to row 7. Both
  // have to be extended together.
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
    // An entry that is missing from the disk still goes to CopyOrMoveFiles under its stored path,
    // so that its outcome is reported with the others. Trailing slashes are cut, "/data/photos/"
    // becoming "/data/photos", but a lone "/" stays.
    item.source = resolved.outcome == StoredPathOutcome::kFound ? resolved.path : StoredPathOf(f);
    while (item.source.size() > 1 && item.source.back() == '/') item.source.pop_back();
    // The size and time known to the index go along for files only; a folder's item keeps the
    // defaults of FileOpItem.
    if (!f.IsFolder()) {
      item.indexed_size = ParseInt64(f.SizeBytes, -1);
      item.indexed_modified = ParseInt64(f.ModifiedSeconds, INT64_MIN);
    }
    items.push_back(std::move(item));
    item_rows.push_back(r);
  }

  QProgressDialog progress(T(texts_, moving ? "vCap6027" : "vCap6026"), T(texts_, "vCap6021"), 0, 1000,
                           &host_.Window());
  progress.setObjectName("FileActionProgress");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(400);
  // With these two left on, reaching 1000 would reset and hide the dialog, and a reset also
  // forgets a Stop. The dialog is closed by hand once CopyOrMoveFiles has returned.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  FileOpHooks hooks;
  hooks.conflict = questions_.conflict;
  hooks.progress = [&progress](uint64_t done, uint64_t total, size_t) {
    // Progress is scaled to thousandths because the 64-bit counts may not fit the dialog's int
    // range: 3 of 8 gives 375. A total of 0 shows 0 instead of dividing by it.
    progress.setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
    // Lets the click on Stop arrive and the window repaint while the engine works on this same
    // thread; the return value then tells the engine whether to go on.
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  };
  // Has to be raised before the call and lowered after it, because ActionMayStart reads it from
  // the events handled inside the progress callback.
  file_action_on_ = true;
  const std::vector<FileOpResult> results =
      CopyOrMoveFiles(items, QFile::encodeName(destination).toStdString(), mode, hooks);
  file_action_on_ = false;
  progress.close();

  // Asking for an outcome that did not occur creates an empty list, and AddGroup writes nothing
  // for one, so the groups below need no test of their own.
  std::map<FileOpOutcome, QStringList> by;
  QStringList changed;
  std::vector<int> gone_rows;
  int done = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const FileOpResult& r = results[i];
    by[r.outcome] << Shown(r.source);
    // Independent of the outcome: an entry can be done and still be listed as changed.
    if (r.changed) changed << Shown(r.source);
    if (r.outcome == FileOpOutcome::kDone) {
      ++done;
      // Only a completed move takes its row out of the list. An entry with any other outcome,
      // kSourceKept among them, stays there, and a copy removes none.
      if (moving) gone_rows.push_back(item_rows[i]);
    }
  }
  QStringList lines;
  // Counted against all selected rows, the ambiguous ones included. With 10 selected, 1 ambiguous
  // and 8 done it says 8 of 10, and the summary is shown as a warning.
  lines << T(texts_, moving ? "vCap6029" : "vCap6028").arg(done).arg(rows.size());
  AddGroup(texts_, lines, T(texts_, "vCap6031"), by[FileOpOutcome::kNotConnected]);
  AddGroup(texts_, lines, T(texts_, "vCap6032"), by[FileOpOutcome::kVanished]);
  AddGroup(texts_, lines, T(texts_, "vCap6033"), changed);
  AddGroup(texts_, lines, T(texts_, "vCap6034"), by[FileOpOutcome::kSkipped]);
  AddGroup(texts_, lines, T(texts_, "vCap6035"), by[FileOpOutcome::kNoSpace]);
  AddGroup(texts_, lines, T(texts_, "vCap6036"), by[FileOpOutcome::kDenied]);
  AddGroup(texts_, lines, T(texts_, "vCap6037"), by[FileOpOutcome::kSourceKept]);
  AddGroup(texts_, lines, T(texts_, "vCap6038"), by[FileOpOutcome::kIntoItself]);
  AddGroup(texts_, lines, T(texts_, "vCap6039"), by[FileOpOutcome::kUnsupported]);
  AddGroup(texts_, lines, T(texts_, "vCap6040"), by[FileOpOutcome::kFailed]);
  AddGroup(texts_, lines, T(texts_, "vCap6041"), by[FileOpOutcome::kStopped]);
  AddGroup(texts_, lines, T(texts_, "vCap6042"), ambiguous);
  ShowActionSummary(T(texts_, moving ? "vCap6044" : "vCap6043"), lines,
                    done != static_cast<int>(rows.size()));
  // Comes last because it removes rows, after which the numbers in rows and item_rows no longer
  // fit the list.
  RowsLeftTheirPlace(gone_rows);
}

void SearchPage::BitBtnDeleteFilesClick() {
  DeleteSelectedFiles(false);
}

// Every row is tried on its own, so one failure does not hold up the rest. The rows that went are
// collected and removed together after the loop; removing them one by one would shift the numbers
// still to come.
void SearchPage::DeleteSelectedFiles(bool permanent_first) {
  if (!ActionMayStart()) return;
  const std::vector<int> rows = SelectedShownRows();
  if (rows.empty()) return;
  const int choice = questions_.delete_choice(static_cast<int>(rows.size()), permanent_first);
  if (choice == 0) return;
  const bool permanent = choice == 2;
  // The permanent way needs this second consent even when the form was opened with it preselected.
  // Declining ends the whole action and does not fall back to the trash.
  if (permanent && !questions_.confirm_permanent(static_cast<int>(rows.size()))) return;

  QStringList missing, refused, failed, ambiguous;
  std::vector<int> gone_rows;
  // One time is taken for the whole selection, so all entries trashed together are handed over
  // with the same one.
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
    // Kept apart from the missing ones: the stored name could not be tied to a single entry on
    // disk, and deleting a guess could hit the wrong file.
    if (resolved.outcome != StoredPathOutcome::kFound) {
      ambiguous << shown;
      continue;
    }
    // The slash at the end of a folder's path is cut because POSIX calls follow a symbolic link
    // when its name ends in one, and the link itself is what is to go.
    std::string path = resolved.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Both ways of deleting are brought down to one error number, 0 meaning that the entry is
    // gone, so the sorting below serves both.
    int error = 0;
    if (permanent) {
      error = DeletePermanently(path);
    } else if (auto trashed = MoveToTrash(path, now); !trashed.ok()) {
      error = trashed.error().code;
    }
    if (error == 0) {
      gone_rows.push_back(r);
    } else {
      // Each line carries the system's reason. Missing rights and a read-only file system (EACCES,
      // EPERM, EROFS) go to the refused group, anything else, such as ENOSPC, to the failed one.
      const QString line = shown + " (" + Q(ErrnoText(error)) + ")";
      (error == EACCES || error == EPERM || error == EROFS ? refused : failed) << line;
    }
  }
  file_action_on_ = false;

  QStringList lines;
  lines << T(texts_, permanent ? "vCap6045" : "vCap6046").arg(gone_rows.size()).arg(rows.size());
  AddGroup(texts_, lines, T(texts_, "vCap6047"), missing);
  AddGroup(texts_, lines, T(texts_, "vCap6036"), refused);
  AddGroup(texts_, lines, T(texts_, permanent ? "vCap6040" : "vCap6048"), failed);
  AddGroup(texts_, lines, T(texts_, "vCap6049"), ambiguous);
  ShowActionSummary(T(texts_, permanent ? "vCap6050" : "vCap6051"), lines, gone_rows.size() != rows.size());
  RowsLeftTheirPlace(gone_rows);
}

void SearchPage::BitBtnExportFilesClick() {
  std::vector<int> rows = SelectedShownRows();
  // An empty selection means the whole list, in the order shown; only an empty list ends here
  // without a question.
  if (rows.empty())
    for (int r = 0; r < select_files_->rowCount(); ++r) rows.push_back(r);
  if (rows.empty()) return;
  const QString file = questions_.export_file();
  if (file.isEmpty()) return;
  // The whole text is put together in memory first, because WriteFileAtomically takes it in one
  // piece.
  std::string csv = CsvHeader();
  for (int r : rows) AppendCsvRow(csv, select_files_->Rows()[static_cast<size_t>(r)]);
  // A Status that tests true is a failure, so a successful export shows nothing. File name and
  // message go in through one arg() call, which does not look for placeholders inside the values
  // it inserts.
  if (const Status failed = WriteFileAtomically(QFile::encodeName(file).toStdString(), csv))
    ShowActionSummary(T(texts_, "vCap6052"), {T(texts_, "vCap6053").arg(file, Q(failed->message))}, true);
}

void SearchPage::ShowFocusedInTree() {
  // Works on the focused row, which need not be selected. It passes the folder as stored, not as
  // found on disk, since the tree shows what was indexed.
  const QModelIndex focused = VSTSelectFilesINFO->currentIndex();
  if (!focused.isValid() || !show_in_tree_) return;
  const TFoundFile& f = select_files_->Rows()[static_cast<size_t>(focused.row())];
  show_in_tree_(f.Database, f.Folder);
}

// Moved or trashed hits leave the list; their databases no longer match their disks.
void SearchPage::RowsLeftTheirPlace(const std::vector<int>& rows) {
  if (rows.empty()) return;
  // The titles have to be read before RemoveShownRows, while the numbers still point at the right
  // rows. A title already noted is not added again.
  for (int r : rows) {
    const std::string& db = select_files_->Rows()[static_cast<size_t>(r)].Database;
    if (std::find(changed_databases_.begin(), changed_databases_.end(), db) == changed_databases_.end())
      changed_databases_.push_back(db);
  }
  select_files_->RemoveShownRows(rows);
  QStringList names;
  // The tooltip and the signal carry the full list gathered so far, not just the databases of this
  // action.
  for (const std::string& db : changed_databases_) names << Q(db);
  PanelFoundFiles->setToolTip(T(texts_, "vCap6054").arg(names.join(", ")));
  emit DatabasesChangedOnDisk(changed_databases_);
  VSTSelectFilesINFOChange();
}

// Beside the window, holding nothing up.
void SearchPage::ShowActionSummary(const QString& title, const QStringList& lines, bool trouble) {
  // show() does not wait, so the caller goes on to remove its rows while the box is still open.
  // The box deletes itself when closed, so no pointer to it is kept.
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
  // These states are taken once, while the menu is built, so a menu has to be made anew for each
  // opening. Selecting all and exporting need only some row in the list; most other entries need a
  // selection.
  const bool any = VSTSelectFilesINFO->selectionModel()->hasSelection();
  const bool rows = select_files_->rowCount() > 0;
  const auto add = [&](const char* name, const QString& text, void (SearchPage::*handler)(), bool enabled,
                       const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(text, this, handler);
    a->setObjectName(name);
    a->setEnabled(enabled);
    if (!keys.isEmpty()) {
      a->setShortcut(keys);
      // The keys are set here so that the menu shows them beside its entries; key presses in the
      // list are handled by VSTSelectFilesINFOShortcut, and the two have to be kept in agreement.
      a->setShortcutVisibleInContextMenu(true);
    }
  };
  add("ActionOpenFile", T(texts_, "vCap6000"), &SearchPage::OpenSelectedFiles, any);
  add("ActionOpenFolder", T(texts_, "vCap6001"), &SearchPage::BitBtnOpenFilesClick, any);
  // Queued: the copies replace the rows and let the event loop run, which must not happen while the
  // menu that asked is still handling its click.
  QAction* copies = menu->addAction(Q(texts_.Text("vCap6150")), this, [this] {
    QTimer::singleShot(0, this, &SearchPage::ShowCopiesOfSelected);
  });
  copies->setObjectName("ActionShowCopies");
  copies->setEnabled(any);
  menu->addSeparator();
  add("ActionCopyName", T(texts_, "vCap6002"), &SearchPage::CopySelectedNames, any);
  add("ActionCopyPath", T(texts_, "vCap6003"), &SearchPage::BitBtnClipboardFilesClick, any,
      QKeySequence::Copy);
  menu->addSeparator();
  add("ActionCopyTo", T(texts_, "vCap6004"), &SearchPage::BitBtnCopyFilesClick, any);
  add("ActionMoveTo", T(texts_, "vCap6005"), &SearchPage::BitBtnMoveFilesClick, any);
  add("ActionTrash", T(texts_, "vCap6006"), &SearchPage::BitBtnDeleteFilesClick, any, QKeySequence::Delete);
  // Does not go through add(), whose handlers take no argument. True only preselects the permanent
  // way in the form; both questions are still asked.
  QAction* permanent = menu->addAction(T(texts_, "vCap6007"), this, [this] { DeleteSelectedFiles(true); });
  permanent->setObjectName("ActionDeletePermanently");
  permanent->setEnabled(any);
  permanent->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  permanent->setShortcutVisibleInContextMenu(true);
  menu->addSeparator();
  add("ActionExport", T(texts_, "vCap6008"), &SearchPage::BitBtnExportFilesClick, rows);
  add("ActionSelectAll", T(texts_, "vCap6009"), &SearchPage::BitBtnAllFilesClick, rows,
      QKeySequence::SelectAll);
  add("ActionSelectNone", T(texts_, "vCap6010"), &SearchPage::BitBtnNoneFilesClick, any);
  menu->addSeparator();
  // The same two conditions that ShowFocusedInTree tests, so the entry is not enabled where a
  // click would do nothing.
  add("ActionShowInTree", T(texts_, "vCap6011"), &SearchPage::ShowFocusedInTree,
      VSTSelectFilesINFO->currentIndex().isValid() && show_in_tree_ != nullptr);
  return menu;
}

bool SearchPage::VSTSelectFilesINFOShortcut(const QKeyEvent& key) {
  // The standard keys follow the platform's bindings. The key counts as taken even when nothing is
  // selected and the action does nothing.
  if (key.matches(QKeySequence::Copy)) {
    BitBtnClipboardFilesClick();
    return true;
  }
  if (key.matches(QKeySequence::SelectAll)) {
    BitBtnAllFilesClick();
    return true;
  }
  if (key.key() == Qt::Key_Delete) {
    // The Delete key of the numeric keypad carries an extra modifier, which is masked out so that
    // it acts like the other one. Shift+Delete then asks with the permanent way first, while
    // Ctrl+Delete matches neither case and is left to the list.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
      DeleteSelectedFiles(mods == Qt::ShiftModifier);
      return true;
    }
  }
  return false;
}

}  // namespace quelstor::gui
