// Handlers of the Search page: the search run behind BitBtnSearch and the filter controls. The run
// itself is the engine's RunSearch; this file turns the controls into its options, gives it the
// window's event points and shows what it found.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include "found_file_model.h"
#include "lamp.h"
#include "main_window.h"
#include "preview_pane.h"
#include "qt_text.h"
#include "search/search_run.h"
#include "search_db_model.h"

namespace quelstor::gui {

namespace {

// A picker's day as wall-clock seconds at 00:00 of that day (no zone: the index files store the
// same kind of seconds).
int64_t DaySeconds(const QDate& day) {
  return QDate(1970, 1, 1).daysTo(day) * 86400;
}

// The text of a size edit; an empty edit is first set to "0", so the user sees the value used.
std::string SizeText(QLineEdit* edit) {
  if (edit->text().isEmpty()) edit->setText(QStringLiteral("0"));
  return U8(edit->text());
}

// Copies the status of run row `i` to the grid's row, when the grid still holds that database (a
// registry rewrite during the run may have rebuilt the grid).
void ShowRowStatus(SearchDbModel& model, const std::vector<TSearchDatabaseRow>& rows, size_t i) {
  if (i >= model.Rows().size() || model.Rows()[i].RealName != rows[i].RealName) return;
  model.UpdateRow(static_cast<int>(i), [&](TSearchDatabaseRow& r) {
    r.Status = rows[i].Status;
    r.TypeStatus = rows[i].TypeStatus;
  });
}

}  // namespace

SearchOptions TQELMain::ReadSearchOptions() {
  SearchOptions o;
  o.text = U8(Named<QComboBox>("ComboTypeYourSearch")->currentText());
  o.sensitive = Named<QCheckBox>("CheckTypeSearch")->isChecked();
  o.date_filter = Named<QCheckBox>("CheckDate")->isChecked();
  if (o.date_filter) {
    o.first_date = DaySeconds(Named<QDateEdit>("DateTimePicker01")->date());
    o.last_date = DaySeconds(Named<QDateEdit>("DateTimePicker02")->date());
  }
  o.size_filter = Named<QCheckBox>("CheckSize")->isChecked();
  if (o.size_filter) {
    o.size_min_text = SizeText(Named<QLineEdit>("EditSize01"));
    o.size_max_text = SizeText(Named<QLineEdit>("EditSize02"));
    o.size_min_unit = Named<QComboBox>("ComboSize01")->currentIndex();
    o.size_max_unit = Named<QComboBox>("ComboSize02")->currentIndex();
  }
  o.content_filter = Named<QCheckBox>("CheckText")->isChecked();
  if (o.content_filter) {
    o.content_text = U8(Named<QComboBox>("ComboTypeYourContent")->currentText());
    o.whole_words = Named<QCheckBox>("CheckWhole")->isChecked();
    o.content_case = Named<QCheckBox>("CheckCase")->isChecked();
  }
  return o;
}

void TQELMain::SearchToRest() {
  run_.search = false;
  Named<QPushButton>("BitBtnSearch")->setText(Q(texts_.Text("vCap0100")));
  lamp_search_->SetWorking(false);
}

void TQELMain::EmptyResults() {
  select_files_->Clear();
  Named<QPlainTextEdit>("ViewerTXT")->clear();
  Named<QLabel>("ViewerGraphics")->clear();
  Named<QLabel>("PanelFoundFiles")->setText(Q(texts_.Text("vCap0600")));
  Named<QLabel>("PanelSelectedFiles")->setText(Q(texts_.Text("vCap0610")));
  Named<QLabel>("PanelSizeFiles")->setText(Q(texts_.Text("vCap0620")));
  Named<QLabel>("PanelTimeFiles")->setText(Q(texts_.Text("vCap0630")));
  QCoreApplication::processEvents();
}

// Starts a search, or is the Stop of the one under way. A click that arrives while a stopped run
// has not yet unwound (both inside one event pump) only restores the rest state: a second run must
// not start inside the first.
void TQELMain::BitBtnSearchClick() {
  const std::string text = U8(Named<QComboBox>("ComboTypeYourSearch")->currentText());
  if (run_.search || search_on_stack_ || !SearchCanStart(text, search_db_->Rows())) {
    SearchToRest();
    return;
  }
  run_.search = true;
  Named<QPushButton>("BitBtnSearch")->setText(Q(texts_.Text("vCap0105")));
  lamp_search_->SetWorking(true);

  Result<PreparedSearch> prepared = PrepareSearch(ReadSearchOptions());
  if (!prepared) {
    SearchToRest();
    QMessageBox box(QMessageBox::Critical, windowTitle(), Q(prepared.error().message), QMessageBox::Ok, this);
    box.setObjectName("SearchInvalidInteger");
    box.exec();
    return;
  }

  search_on_stack_ = true;
  EmptyResults();
  auto* search_db_view = Named<QTreeView>("VSTSearchDB");
  std::vector<TSearchDatabaseRow> rows = search_db_->Rows();
  QueueSearchRows(rows, texts_);
  for (size_t i = 0; i < rows.size(); ++i) ShowRowStatus(*search_db_, rows, i);
  search_db_view->viewport()->repaint();

  SearchControl control;
  control.pump = [] { QCoreApplication::processEvents(); };
  control.stop_requested = [this] { return !run_.search; };
  control.current_index_name = [this] { return CurrentIndexName(); };
  control.row_changed = [&](size_t i) {
    ShowRowStatus(*search_db_, rows, i);
    search_db_view->viewport()->repaint();
  };
  FoundFileList found;
  select_files_->BeginUpdate();
  const SearchOutcome outcome =
      RunSearch(*prepared, rows, folders_.databases, texts_, format_, control, found);

  Named<QLabel>("PanelTimeFiles")->setText(Q(TimeCounterText(outcome.elapsed_ms, texts_)));
  Named<QLabel>("PanelFoundFiles")->setText(Q(FoundCounterText(outcome.found, texts_, format_)));
  select_files_->AppendRows(std::move(found.rows));
  select_files_->EndUpdate();
  search_on_stack_ = false;
  SearchToRest();
  if (!outcome.errors.empty()) ShowSearchErrors(outcome.errors);
}

// Index files that could not be read: their rows already say so; one message after the run names
// the files, without holding up the window.
void TQELMain::ShowSearchErrors(const std::vector<SearchError>& errors) {
  QString details;
  for (const SearchError& e : errors) details += "\u2022 " + Q(e.message) + "\n";
  auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                              tr("Some databases could not be searched: their index files could not "
                                 "be read."),
                              QMessageBox::Ok, this);
  box->setObjectName("SearchErrors");
  box->setInformativeText(details.trimmed());
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

// Enter in the search box acts as a click on the Search button (and is its Stop during a run).
bool TQELMain::ComboTypeYourSearchKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  Named<QPushButton>("BitBtnSearch")->click();
  return true;
}

void TQELMain::CheckDateChange() {
  const bool on = Named<QCheckBox>("CheckDate")->isChecked();
  for (const char* name : {"DateTimePicker01", "DateTimePicker02"}) Named(name)->setEnabled(on);
}

void TQELMain::CheckSizeChange() {
  const bool on = Named<QCheckBox>("CheckSize")->isChecked();
  for (const char* name : {"EditSize01", "EditSize02", "ComboSize01", "ComboSize02"})
    Named(name)->setEnabled(on);
}

void TQELMain::CheckTextChange() {
  const bool on = Named<QCheckBox>("CheckText")->isChecked();
  for (const char* name : {"ComboTypeYourContent", "CheckWhole", "CheckCase"}) Named(name)->setEnabled(on);
}

void TQELMain::BitBtnAllDBClick() {
  search_db_->SetAllChecked(true);
}
void TQELMain::BitBtnNoneDBClick() {
  search_db_->SetAllChecked(false);
}
void TQELMain::BitBtnInverDBClick() {
  search_db_->InvertChecks();
}

void TQELMain::CheckBoxPreviewChange() {
  PreviewPane::Of(*this).CheckBoxPreviewChange();
}
void TQELMain::ComboEncodeChange(int index) {
  PreviewPane::Of(*this).ComboEncodeChange(index);
}

}  // namespace quelstor::gui
