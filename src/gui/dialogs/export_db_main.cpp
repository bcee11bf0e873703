/*
 * Lets the user tick databases in a grid and exports the ticked ones to one chosen file. The model
 * holds its own copies of the rows, so ticks, status texts and sorting here do not touch the
 * caller's list. Export collects the ticked rows, asks for a path and passes both to
 * ExportDatabases, whose messages go to the log box. The busy_ flag spans that call and keeps a
 * second export from starting.
 */
#include "dialogs/export_db_main.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/registry.h"
#include "dialogs/chooser_folders.h"
#include "dialogs/dialog_fit.h"
#include "kit/grid_columns.h"
#include "kit/qt_text.h"
#include "shell/table_words.h"
#include "transfer/export_archive.h"

namespace quelstor::gui {

namespace {

// The visible titles that follow the language: columns 2 to 10 and 20.
constexpr std::pair<int, const char*> kTitleKeys[] = {
    {2, "vCap1100"}, {3, "vCap1110"}, {4, "vCap1120"}, {5, "vCap1130"},  {6, "vCap1140"},
    {7, "vCap1150"}, {8, "vCap1160"}, {9, "vCap1170"}, {10, "vCap1180"}, {20, "vCap1190"}};

class ExportRowDelegate : public GridRowDelegate {
 public:
  using GridRowDelegate::GridRowDelegate;
  // Keeps the base width and replaces the height: a font 14 pixels high needs 18 and gets 20, one
  // 19 pixels high gets 23.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = GridRowDelegate::sizeHint(option, index);
    // 20 pixels, or what a larger font needs.
    s.setHeight(std::max(20, option.fontMetrics.height() + 4));
    return s;
  }
};

}  // namespace

// --- ExportDbModel ---

ExportDbModel::ExportDbModel(const UiText& texts, QObject* parent)
    : GridModel(HeadersOf(ExportDbColumns()), CheckColumn::kFirst, parent), texts_(texts) {}

// The list is flat, so a valid parent has no children; returning the row count there would make
// the tree view show rows under rows.
int ExportDbModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Field numbers run one behind the grid columns, so column 2 shows Field(1). Column 23 is left
// blank. The row is not range-checked and must be below rowCount().
QString ExportDbModel::CellText(int row, int column) const {
  return column == 23 ? QString() : Q(rows_[static_cast<size_t>(row)].Field(column - 1));
}

bool ExportDbModel::RowChecked(int row) const {
  return rows_[static_cast<size_t>(row)].Checked;
}

void ExportDbModel::SetRowChecked(int row, bool checked) {
  SetChecked(row, checked);
}

// Takes over a copy of the rows with no row ticked. The swap sits between beginResetModel and
// endResetModel so that views drop the indexes they hold into the old rows.
void ExportDbModel::SetRows(const std::vector<TDatabaseEntry>& rows) {
  beginResetModel();
  rows_ = rows;
  for (TDatabaseEntry& e : rows_) {
    e.Checked = false;
    e.Status.clear();  // the column says "Queued" for export, not what the registry grid said
    e.TypeStatus.clear();
  }
  // The rows are in the caller's order again, so no column counts as sorted and the next header
  // click sorts ascending.
  sort_column_ = -1;
  sort_order_ = Qt::AscendingOrder;
  endResetModel();
}

// Ticking writes the "Queued" text in the language of that moment, and unticking empties it. An
// invalid row throws std::out_of_range, because at() is used.
void ExportDbModel::SetChecked(int row, bool checked) {
  TDatabaseEntry& e = rows_.at(static_cast<size_t>(row));
  e.Checked = checked;
  e.Status = checked ? texts_.Text(StatusKey(status_code::kQueued)) : std::string();
  // Reports the whole row, since the tick and the status text sit in different columns.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// Returns copies in the current order of the grid, so a sort by the user also sets the order in
// which the rows are handed to the export.
std::vector<TDatabaseEntry> ExportDbModel::CheckedRows() const {
  std::vector<TDatabaseEntry> out;
  for (const TDatabaseEntry& e : rows_)
    if (e.Checked) out.push_back(e);
  return out;
}

// Clicking the sorted column again flips the direction, and another column starts ascending:
// clicks on 3, 3, 5 give 3 ascending, 3 descending, 5 ascending.
void ExportDbModel::HeaderClick(int column) {
  if (column == sort_column_) {
    sort_order_ = sort_order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  } else {
    sort_column_ = column;
    sort_order_ = Qt::AscendingOrder;
  }
  const int c = sort_column_;
  if (sort_order_ == Qt::AscendingOrder)
    StableSortRows(rows_, [c](const TDatabaseEntry& a, const TDatabaseEntry& b) {
      return CompareDatabaseEntries(a, b, c) < 0;
    });
  else
    StableSortRows(rows_, [c](const TDatabaseEntry& a, const TDatabaseEntry& b) {
      // Descending swaps the arguments instead of negating the result. Rows that compare equal are
      // then less in neither direction, as a sort's ordering rule requires.
      return CompareDatabaseEntries(b, a, c) < 0;
    });
}

// --- TExportDBMain ---

TExportDBMain::TExportDBMain(const AppFolders& folders, const UiText& texts, QWidget* parent)
    : BusyLogDialog(parent), folders_(folders), texts_(texts), model_(new ExportDbModel(texts, this)) {
  setObjectName("ExportDBMain");
  setWindowTitle("Export Database");

  VSTExportDB = new QTreeView(this);
  VSTExportDB->setObjectName("VSTExportDB");
  header_ = SetUpGrid(VSTExportDB, model_, ExportDbColumns(), 0);
  // Matches the model's initial state, where -1 stands for no sorted column.
  header_->SetSortMark(-1, Qt::AscendingOrder);
  VSTExportDB->setItemDelegate(new ExportRowDelegate(VSTExportDB));
  VSTExportDB->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(header_, &GridHeader::HeaderClick, this, &TExportDBMain::VSTExportDBHeaderClick);

  BitBtnOk = new QPushButton("Export", this);
  BitBtnOk->setObjectName("BitBtnOk");
  // With auto-default off here and on Close, neither button becomes the default by itself, so
  // Enter in the grid does not start an export.
  BitBtnOk->setAutoDefault(false);
  BitBtnCancel = new QPushButton("Close", this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  BitBtnCancel->setAutoDefault(false);
  connect(BitBtnOk, &QPushButton::clicked, this, &TExportDBMain::BitBtnOkClick);
  connect(BitBtnCancel, &QPushButton::clicked, this, &TExportDBMain::BitBtnCancelClick);
  CheckBoxWithPreviews = new QCheckBox("Include the stored previews of pictures", this);
  CheckBoxWithPreviews->setObjectName("CheckBoxWithPreviews");
  setTabOrder(VSTExportDB, MemoLog);  // the log box is made first, by the base

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CheckBoxWithPreviews);
  buttons->addStretch();
  buttons->addWidget(BitBtnOk);
  buttons->addWidget(BitBtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(VSTExportDB, 3);
  layout->addWidget(MemoLog, 2);
  layout->addLayout(buttons);
  KeepFitted(this, QSize(860, 520));

  // The file dialog is only the initial choice; another function can be assigned, and an empty
  // text from it means cancelled.
  chooseSaveFile = [this] { return ChooseSaveFile(); };
}

// The constructor does not call this, so its English texts stand until the first call. It is to be
// called again after a change of language.
void TExportDBMain::ApplyTexts() {
  setWindowTitle(Q(texts_.Text("vHlp1040")));
  for (const auto& [column, key] : kTitleKeys)
    model_->setHeaderData(column, Qt::Horizontal, Q(texts_.Text(key)), Qt::DisplayRole);
  BitBtnOk->setText(Q(texts_.Text("vCap4490")));
  BitBtnCancel->setText(Q(texts_.Text("vCap4480")));
  CheckBoxWithPreviews->setText(Q(texts_.Text("vCap6201")));
}

QString TExportDBMain::ChooseSaveFile() {
  QFileDialog dialog(this, "Save File Export ..");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Completes a name typed without a suffix: "exportDbQEL" becomes "exportDbQEL.exp".
  dialog.setDefaultSuffix("exp");
  dialog.setNameFilter("*.exp");
  dialog.setDirectory(ChooserStartFolder(ChooserPurpose::kExportArchive));
  dialog.selectFile("exportDbQEL");
  // Leaves the question before replacing an existing file switched on.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // Reached only after a file was accepted, so a cancelled dialog leaves the remembered folder as
  // it was.
  RememberChoice(ChooserPurpose::kExportArchive, dialog.selectedFiles().first());
  return dialog.selectedFiles().first();
}

void TExportDBMain::FormShow() {
  // Previews are opt-in for each opening; a tick from the last time is not carried over.
  CheckBoxWithPreviews->setChecked(false);
  StartIdle(Q(texts_.Text("vCap4460")));
}

void TExportDBMain::BitBtnOkClick() {
  const std::vector<TDatabaseEntry> chosen = model_->CheckedRows();
  // Nothing ticked or an export still running: the click is ignored without a message.
  if (chosen.empty() || busy_) return;
  const QString path = chooseSaveFile ? chooseSaveFile() : QString();
  if (path.isEmpty()) return;
  // Raised only once a path is known, so cancelling the chooser keeps the old log and leaves the
  // dialog idle.
  busy_ = true;
  MemoLog->clear();
  TransferHooks hooks;
  hooks.log = [this](const std::string& line) { Log(line); };
  ExportChoices choices;
  choices.with_previews = CheckBoxWithPreviews->isChecked();
  ExportDatabases(folders_, chosen, U8(path), texts_, hooks, choices);  // the log says how it went
  busy_ = false;
}

void TExportDBMain::BitBtnCancelClick() {
  CloseUnlessBusy();
}

void TExportDBMain::VSTExportDBHeaderClick(int column, Qt::MouseButton button) {
  // Ignoring columns below 1 also keeps -1 out of the model, where it means unsorted.
  if (button != Qt::LeftButton || column <= 0) return;
  model_->HeaderClick(column);
  // The model decides the direction, so the mark is read back from it after the sort.
  header_->SetSortMark(model_->SortColumn(), model_->SortOrder());
}

}  // namespace quelstor::gui
