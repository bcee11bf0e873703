// What the tests of the New and Edit Database dialogs share: the dialogs made with stand-ins for the
// user (messages and questions collected, a chosen answer, no folder chooser), the rows Edit opens
// with, one Ok with given texts, and the checks that an Ok was refused or left fields alone.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/edit_db_main.h"
#include "dialogs/new_db_main.h"
#include "shell/table_words.h"

namespace quelstor::gui::testing {

// 2024-02-29 13:45:10 on the wall clock, as stored.
inline constexpr int64_t kLeapDayAfternoon = 1709214310;
// 2023-11-05 07:08:09 on the wall clock.
inline constexpr int64_t kNovemberMorning = 1699168089;

// A scheduled database on two folders, every 7 days.
inline TDatabaseEntry ScheduledEntry() {
  TDatabaseEntry e;
  e.NameDatabase = "Photos";
  e.Include = "/media/cam/dcim[///]/home/ana/Pictures[///]";
  e.Exclude = "/media/cam/dcim/.thumbs[///]";
  e.ScheduledText = "Yes";
  e.TypeSheduled = "1";
  e.Every = "7";
  e.TimeEvery = "2";
  e.StartDate = std::to_string(kLeapDayAfternoon);
  e.StartTime = std::to_string(kNovemberMorning);
  return e;
}

// A database that an indexing run has completed, without a schedule.
inline TDatabaseEntry IndexedRow() {
  TDatabaseEntry e;
  e.Checked = true;
  e.Number = "2";
  e.Status = "Completed";
  e.TypeStatus = "08";
  e.NameDatabase = "Camera";
  e.Include = "/media/cam/dcim[///]";
  e.IncludedFolder = "/media/cam/dcim;";
  e.Items = "1,200";
  e.TotalItems = "1200";
  e.SizeDatabase = "40960";
  e.DatabaseSize = "40 KB";
  e.TimeIndex = "03s ";
  e.LastUpdate = "1700000000";
  e.ScheduledText = "No";
  e.TypeSheduled = "0";
  e.Every = "12";
  e.TimeEvery = "1";
  e.StartDate = "1700000000";
  e.StartTime = "1700000000";
  e.RealName = "abcdefghijklm";
  e.ID = "<OLD-SERIAL>";
  return e;
}

// Stands in for the user at the dialogs' message box, question box and folder chooser.
struct DialogUser {
  QStringList messages;
  QStringList questions;
  bool answer = true;  // to "save all the same?"

  void Hook(DatabaseDialogBase& dlg) {
    dlg.chooseFolder = [] { return QString(); };
    dlg.showError = [this](const QString& message) { messages << message; };
    dlg.confirmMissing = [this](const QString& message) {
      questions << message;
      return answer;
    };
  }
};

enum class Which { kNew, kEdit };

inline const char* NameOf(Which which) {
  return which == Which::kNew ? "New" : "Edit";
}

// The dialog `which`, hooked to `user`; Edit opens on `row`.
inline std::unique_ptr<DatabaseDialogBase> MakeDialog(Which which, const DiskInventory& inventory,
                                                      const TableWords& words, DialogUser& user,
                                                      const TDatabaseEntry& row = ScheduledEntry()) {
  std::unique_ptr<DatabaseDialogBase> dlg;
  if (which == Which::kEdit) {
    auto edit = std::make_unique<TEditDBMain>(inventory, words);
    edit->SetEntry(row);
    dlg = std::move(edit);
  } else {
    dlg = std::make_unique<TNewDBMain>(inventory, words);
  }
  user.Hook(*dlg);
  return dlg;
}

// Shows the dialog (as it opens), puts the texts into the title and the two memos, clicks Ok.
inline void ConfirmWith(DatabaseDialogBase& dlg, const QString& title, const QString& include,
                        const QString& exclude = QString()) {
  if (!dlg.isVisible()) dlg.show();
  dlg.EditDBTitle->setText(title);
  dlg.MemoInclFolder->setPlainText(include);
  dlg.MemoExclFolder->setPlainText(exclude);
  dlg.BitBtnOk->click();
}

// Ok was refused: the dialog is still open, was not accepted and reports no change.
inline bool Refused(const DatabaseDialogBase& dlg) {
  return dlg.isVisible() && dlg.result() != QDialog::Accepted && !dlg.registryChanged();
}

// The numbers of the fields, among `fields`, in which `a` and `b` differ.
inline std::vector<int> ChangedFields(const TDatabaseEntry& a, const TDatabaseEntry& b,
                                      const std::vector<int>& fields) {
  std::vector<int> changed;
  for (int k : fields)
    if (a.Field(k) != b.Field(k)) changed.push_back(k);
  return changed;
}

inline std::vector<int> AllFields() {
  std::vector<int> all;
  for (int k = 0; k < TDatabaseEntry::kFieldCount; ++k) all.push_back(k);
  return all;
}

}  // namespace quelstor::gui::testing
