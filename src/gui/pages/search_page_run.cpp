// Handlers of the Search page: the search run behind BitBtnSearch and the filter controls. The run
// itself is the engine's RunSearch; this file turns the controls into its options, runs it on a
// thread of its own and shows what it finds as it comes.
//
// The run's thread touches nothing of the window. It works on copies (the rows of the databases, the
// prepared search, the text table) and hands its hits and the rows' statuses to the window thread as
// queued calls tagged with the job's generation: a call of a run that is over is dropped. At each of
// its event points (a row's status, every 5000 lines or 20 ms) it waits until the window thread has
// taken every event posted before it, and takes the grid's ticks and the name of the database an
// indexing run writes from there: so whatever the user did before that point (a Stop, a tick) counts
// from that point on, as with a run that turned the event loop itself. The window thread never waits
// on the run: the click that starts a search returns once the run has ended (the rest of the window
// counts on that), but meanwhile it only turns the event loop, so a key, a paint or a Stop is handled
// at once.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit/lamp.h"
#include "kit/qt_text.h"
#include "pages/found_file_model.h"
#include "pages/preview_pane.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "search/found_rows.h"
#include "search/search_run.h"
#include "shell/counter_texts.h"
#include "shell/table_words.h"

namespace quelstor::gui {

namespace {

// How long the run goes at most between two event points: a Stop acts within this.
constexpr int kSearchPumpMs = 20;
// Hits go to the list in batches: the first as soon as there are any, then at growing intervals up to
// this one, so a million rows are inserted into the list a few times, not thousands.
constexpr int kLongestBatchMs = 400;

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

}  // namespace

// What the run's thread and the window thread share. The thread reads a row's tick when it reaches
// the row: ticks changed in the grid while the run goes on count for the rows it has not reached yet.
struct SearchPage::SearchJob {
  uint64_t generation = 0;
  std::atomic<bool> stop{false};
  std::vector<TSearchDatabaseRow> rows;  // the run's own copy; only real names are read here
  std::thread thread;

  std::mutex mutex;  // guards what follows
  std::condition_variable answered;
  std::vector<char> ticks;       // the grid's ticks by row
  std::string index_name;        // the database an indexing run writes
  uint64_t asked = 0, done = 0;  // event points sent to the window thread, and taken there
  bool abandoned = false;        // the window thread waits for the thread's end: no more answers

  void Answer(uint64_t point) {
    const std::lock_guard lock(mutex);
    done = std::max(done, point);
    answered.notify_all();
  }
  void Abandon() {
    stop = true;
    const std::lock_guard lock(mutex);
    abandoned = true;
    answered.notify_all();
  }
};

// The click that started the run, waiting for its end.
struct SearchPage::RunWait {
  uint64_t generation = 0;
  QEventLoop loop;
  bool ended = false;
  SearchOutcome outcome;
};

SearchPage::~SearchPage() {
  if (!job_) return;
  job_->Abandon();
  if (job_->thread.joinable()) job_->thread.join();
}

// The window's state the run reads, copied into the job; a Stop that lowered the flag without the
// button (closing the window) reaches the run here.
void SearchPage::ShareWithRun(SearchJob& job) {
  if (!run_.search) job.stop = true;
  const std::vector<TSearchDatabaseRow>& shown = search_db_->Rows();
  std::string index_name = host_.CurrentIndexName();
  const std::lock_guard lock(job.mutex);
  for (size_t i = 0; i < job.ticks.size(); ++i)
    if (SameRow(*search_db_, job.rows, i)) job.ticks[i] = shown[i].Checked ? 1 : 0;
  job.index_name = std::move(index_name);
}

void SearchPage::SearchEventPoint(uint64_t generation) {
  if (waiting_ != nullptr && waiting_->generation == generation && job_) ShareWithRun(*job_);
}

namespace {

// On the run's thread: the window thread is sent `call`; the run waits until it has returned there
// (or the window has abandoned the run).
template <class Call>
void AskWindow(SearchPage* page, const std::shared_ptr<SearchPage::SearchJob>& job, Call call) {
  uint64_t point = 0;
  {
    const std::lock_guard lock(job->mutex);
    point = ++job->asked;
  }
  QMetaObject::invokeMethod(
      page,
      [job, point, call = std::move(call)]() mutable {
        call();
        job->Answer(point);
      },
      Qt::QueuedConnection);
  std::unique_lock lock(job->mutex);
  job->answered.wait(lock, [&] { return job->done >= point || job->abandoned; });
}

// The body of the run's thread. Everything it reads is its own or the job's; what it finds goes to
// `page` by queued calls.
void RunSearchJob(SearchPage* page, std::shared_ptr<SearchPage::SearchJob> job, PreparedSearch prepared,
                  std::vector<TSearchDatabaseRow> rows, std::string databases, UiText texts,
                  DisplayFormat format) {
  const TableWords words(texts, std::move(format));
  const uint64_t generation = job->generation;
  using Clock = std::chrono::steady_clock;
  FoundRows batch;
  Clock::time_point last_batch = Clock::now();
  std::chrono::milliseconds batch_every{0};
  auto hand_over = [&] {
    if (batch.empty()) return;
    auto rows_found = std::make_shared<FoundRows>(std::move(batch));
    batch = FoundRows();
    QMetaObject::invokeMethod(
        page, [page, generation, rows_found] { page->SearchRowsFound(generation, std::move(*rows_found)); },
        Qt::QueuedConnection);
  };

  SearchControl control;
  control.pump = [&] {
    const Clock::time_point now = Clock::now();
    if (!batch.empty() && now - last_batch >= batch_every) {
      hand_over();
      last_batch = now;
      batch_every = std::clamp(batch_every * 2, std::chrono::milliseconds(50),
                               std::chrono::milliseconds(kLongestBatchMs));
    }
    AskWindow(page, job, [page, generation] { page->SearchEventPoint(generation); });
    const std::lock_guard lock(job->mutex);
    for (size_t i = 0; i < rows.size() && i < job->ticks.size(); ++i) rows[i].Checked = job->ticks[i] != 0;
  };
  control.stop_requested = [&] { return job->stop.load(); };
  control.pump_interval_ms = kSearchPumpMs;
  control.current_index_name = [&] {
    const std::lock_guard lock(job->mutex);
    return job->index_name;
  };
  // The run goes on once the window has shown the status (and whatever a user did on seeing it).
  control.row_changed = [&](size_t i) {
    AskWindow(page, job, [page, generation, i, name = rows[i].RealName, code = rows[i].TypeStatus] {
      page->SearchRowStatus(generation, i, name, code);
    });
  };
  SearchOutcome outcome = RunSearch(prepared, rows, databases, words, control, batch);
  auto last = std::make_shared<FoundRows>(std::move(batch));
  QMetaObject::invokeMethod(
      page,
      [page, generation, last, outcome = std::move(outcome)]() mutable {
        page->SearchRunEnded(generation, std::move(*last), std::move(outcome));
      },
      Qt::QueuedConnection);
}

}  // namespace

// Runs the search on its thread and turns the event loop until it has ended.
SearchOutcome SearchPage::RunOnThread(PreparedSearch prepared, std::vector<TSearchDatabaseRow> rows) {
  static uint64_t generations = 0;
  auto job = std::make_shared<SearchJob>();
  job->generation = ++generations;
  job->rows = rows;
  job->ticks.assign(rows.size(), 0);
  ShareWithRun(*job);
  RunWait wait;
  wait.generation = job->generation;
  waiting_ = &wait;
  job_ = job;

  job->thread = std::thread(RunSearchJob, this, job, std::move(prepared), std::move(rows), folders_.databases,
                            UiText(texts_), words_.format());
  wait.loop.exec();
  if (!wait.ended) {
    // The loop was left from outside (the application quitting): the run is stopped and its end taken
    // here.
    job->Abandon();
    if (job->thread.joinable()) job->thread.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  if (job->thread.joinable()) job->thread.join();
  waiting_ = nullptr;
  job_.reset();
  return std::move(wait.outcome);
}

void SearchPage::SearchRowsFound(uint64_t generation, FoundRows&& rows) {
  if (waiting_ == nullptr || waiting_->generation != generation) return;  // of a run that is over
  select_files_->AppendFound(std::move(rows));
}

void SearchPage::SearchRowStatus(uint64_t generation, size_t row, const std::string& real_name,
                                 const std::string& code) {
  if (waiting_ == nullptr || waiting_->generation != generation) return;
  if (row >= search_db_->Rows().size() || search_db_->Rows()[row].RealName != real_name) return;
  search_db_->UpdateRow(static_cast<int>(row), [&](TSearchDatabaseRow& r) {
    r.TypeStatus = code;
    r.Status = words_.StatusWord(code);
  });
}

void SearchPage::SearchRunEnded(uint64_t generation, FoundRows&& rows, SearchOutcome outcome) {
  if (waiting_ == nullptr || waiting_->generation != generation) return;
  if (job_ && job_->thread.joinable()) job_->thread.join();  // its last act was to send this
  select_files_->AppendFound(std::move(rows));
  waiting_->outcome = std::move(outcome);
  waiting_->ended = true;
  waiting_->loop.quit();
}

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

void SearchPage::StopSearchRun() {
  run_.search = false;
  if (job_) job_->stop = true;
}

void SearchPage::SearchToRest() {
  StopSearchRun();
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
  // The previous rows go before the new ones come; the hits are kept as raw values, and the list
  // words only the rows it paints.
  select_files_->BeginFound();
  std::vector<TSearchDatabaseRow> rows = search_db_->Rows();
  QueueSearchRows(rows, words_);
  for (size_t i = 0; i < rows.size(); ++i) ShowRowStatus(*search_db_, rows, i);

  const SearchOutcome outcome = RunOnThread(std::move(*prepared), std::move(rows));

  PanelTimeFiles->setText(Q(TimeCounterText(outcome.elapsed_ms, words_)));
  PanelFoundFiles->setText(Q(FoundCounterText(outcome.found, words_)));
  select_files_->EndFound(VSTSelectFilesINFO->selectionModel());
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
