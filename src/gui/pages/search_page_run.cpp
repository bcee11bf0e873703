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
#include <QTimer>
#include <QTreeView>

#include "kit/lamp.h"
#include "kit/qt_text.h"
#include "pages/found_file_model.h"
#include "pages/preview_pane.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "search/found_rows.h"
#include "search/search_run.h"
#include "shell/counter_texts.h"

namespace quelstor::gui {

namespace {

// How long a search runs at most between two looks at the event loop.
constexpr int kSearchPumpMs = 20;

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

// Whether the grid's row `i` is still the run's row `i` (a registry rewrite during the run may have
// rebuilt the grid).
bool SameRow(const SearchDbModel& model, const std::vector<TSearchDatabaseRow>& rows, size_t i) {
  return i < model.Rows().size() && i < rows.size() && model.Rows()[i].RealName == rows[i].RealName;
}

// Copies the status of run row `i` to the grid's row; the model tells its views.
void ShowRowStatus(SearchDbModel& model, const std::vector<TSearchDatabaseRow>& rows, size_t i) {
  if (!SameRow(model, rows, i)) return;
  model.UpdateRow(static_cast<int>(i), [&](TSearchDatabaseRow& r) {
    r.Status = rows[i].Status;
    r.TypeStatus = rows[i].TypeStatus;
  });
}

// The run reads a row's tick when it reaches the row: ticks changed in the grid while the run lets the
// event loop run count for the rows it has not reached yet.
void TakeTicks(const SearchDbModel& model, std::vector<TSearchDatabaseRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (SameRow(model, rows, i)) rows[i].Checked = model.Rows()[i].Checked;
}

}  // namespace

SearchOptions SearchPage::ReadSearchOptions() {
  SearchOptions o;
  o.text = U8(ComboTypeYourSearch->currentText());
  o.sensitive = CheckTypeSearch->isChecked();
  o.date_filter = CheckDate->isChecked();
  if (o.date_filter) {
    o.first_date = DaySeconds(DateTimePicker01->date());
    o.last_date = DaySeconds(DateTimePicker02->date());
  }
  o.size_filter = CheckSize->isChecked();
  if (o.size_filter) {
    o.size_min_text = SizeText(EditSize01);
    o.size_max_text = SizeText(EditSize02);
    o.size_min_unit = ComboSize01->currentIndex();
    o.size_max_unit = ComboSize02->currentIndex();
  }
  o.content_filter = CheckText->isChecked();
  if (o.content_filter) {
    o.content_text = U8(ComboTypeYourContent->currentText());
    o.whole_words = CheckWhole->isChecked();
    o.content_case = CheckCase->isChecked();
  }
  return o;
}

void SearchPage::SearchToRest() {
  run_.search = false;
  BitBtnSearch->setText(Q(texts_.Text("vCap0100")));
  lamp_search_->SetWorking(false);
}

void SearchPage::EmptyResults() {
  select_files_->Clear();
  ViewerTXT->clear();
  ViewerGraphics->clear();
  PanelFoundFiles->setText(Q(texts_.Text("vCap0600")));
  PanelSelectedFiles->setText(Q(texts_.Text("vCap0610")));
  PanelSizeFiles->setText(Q(texts_.Text("vCap0620")));
  PanelTimeFiles->setText(Q(texts_.Text("vCap0630")));
  QCoreApplication::processEvents();
}

// Starts a search, or is the Stop of the one under way. A click that arrives while a stopped run
// has not yet unwound (both inside one event pump) only restores the rest state: a second run must
// not start inside the first.
void SearchPage::BitBtnSearchClick() {
  const std::string text = U8(ComboTypeYourSearch->currentText());
  if (run_.search || search_on_stack_ || !SearchCanStart(text, search_db_->Rows())) {
    // Nothing ticked is the one refusal the user cannot see in the box: the hint bar says it.
    if (!run_.search && !search_on_stack_ && !search_db_->AnyChecked())
      host_.SetHint(Q(texts_.Text("vHlp0402")));
    SearchToRest();
    return;
  }
  run_.search = true;
  BitBtnSearch->setText(Q(texts_.Text("vCap0105")));
  lamp_search_->SetWorking(true);

  Result<PreparedSearch> prepared = PrepareSearch(ReadSearchOptions());
  if (!prepared) {
    SearchToRest();
    QMessageBox box(QMessageBox::Critical, host_.Window().windowTitle(), Q(prepared.error().message),
                    QMessageBox::Ok, &host_.Window());
    box.setObjectName("SearchInvalidInteger");
    box.exec();
    return;
  }

  search_on_stack_ = true;
  EmptyResults();
  std::vector<TSearchDatabaseRow> rows = search_db_->Rows();
  QueueSearchRows(rows, words_);
  for (size_t i = 0; i < rows.size(); ++i) ShowRowStatus(*search_db_, rows, i);
  VSTSearchDB->viewport()->repaint();

  SearchControl control;
  control.pump = [&] {
    QCoreApplication::processEvents();
    TakeTicks(*search_db_, rows);
  };
  control.stop_requested = [this] { return !run_.search; };
  // The keys typed meanwhile (into the search box too) must not wait for a run's next look at the
  // event loop.
  control.pump_interval_ms = kSearchPumpMs;
  control.current_index_name = [this] { return host_.CurrentIndexName(); };
  control.row_changed = [&](size_t i) {
    ShowRowStatus(*search_db_, rows, i);
    VSTSearchDB->viewport()->repaint();
  };
  // The hits are kept as raw values; the list words only the rows it paints.
  auto found = std::make_shared<FoundRows>();
  const SearchOutcome outcome = RunSearch(*prepared, rows, folders_.databases, words_, control, *found);

  PanelTimeFiles->setText(Q(TimeCounterText(outcome.elapsed_ms, words_)));
  PanelFoundFiles->setText(Q(FoundCounterText(outcome.found, words_)));
  select_files_->ShowFound(std::move(found));
  search_on_stack_ = false;
  SearchToRest();
  emit SearchEnded(Q(text), outcome.stopped);
  if (typed_search_waiting_) {  // stopped for a newer text: its search starts now, outside this one
    typed_search_waiting_ = false;
    QTimer::singleShot(0, this, &SearchPage::StartTypedSearch);
  }
  if (!outcome.errors.empty()) ShowSearchErrors(outcome.errors);
}

// Index files that could not be read: their rows already say so; one message after the run names
// the files, without holding up the window.
void SearchPage::ShowSearchErrors(const std::vector<SearchError>& errors) {
  QString details;
  for (const SearchError& e : errors) details += "\u2022 " + Q(e.message) + "\n";
  auto* box = new QMessageBox(QMessageBox::Warning, host_.Window().windowTitle(),
                              tr("Some databases could not be searched: their index files could not "
                                 "be read."),
                              QMessageBox::Ok, &host_.Window());
  box->setObjectName("SearchErrors");
  box->setInformativeText(details.trimmed());
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

// Enter in the search box acts as a click on the Search button (and is its Stop during a run).
bool SearchPage::ComboTypeYourSearchKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  BitBtnSearch->click();
  return true;
}

void SearchPage::CheckDateChange() {
  const bool on = CheckDate->isChecked();
  DateTimePicker01->setEnabled(on);
  DateTimePicker02->setEnabled(on);
}

void SearchPage::CheckSizeChange() {
  const bool on = CheckSize->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{EditSize01, EditSize02, ComboSize01, ComboSize02})
    w->setEnabled(on);
}

void SearchPage::CheckTextChange() {
  const bool on = CheckText->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{ComboTypeYourContent, CheckWhole, CheckCase})
    w->setEnabled(on);
}

void SearchPage::BitBtnAllDBClick() {
  search_db_->SetAllChecked(true);
}
void SearchPage::BitBtnNoneDBClick() {
  search_db_->SetAllChecked(false);
}
void SearchPage::BitBtnInverDBClick() {
  search_db_->InvertChecks();
}

void SearchPage::CheckBoxPreviewChange() {
  preview_->CheckBoxPreviewChange();
  host_.ShowOnOffCaptions();
}
void SearchPage::ComboEncodeChange(int index) {
  preview_->ComboEncodeChange(index);
}

}  // namespace quelstor::gui
