// The Index Menu page's indexing run: the Index button that starts and stops it, its progress on
// the counters and in the registry grid, and what is told when it ends.
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/registry_update.h"
#include "dialogs/unlistable_notice.h"
#include "indexing/indexing_run.h"
#include "kit/index_path_fit.h"
#include "kit/lamp.h"
#include "kit/qt_text.h"
#include "pages/index_db_model.h"
#include "pages/index_inventory.h"
#include "pages/index_page.h"
#include "shell/counter_texts.h"

namespace quelstor::gui {

namespace {
constexpr int kItemPanelMargin = 40;  // the item path leaves this much of its panel free
}  // namespace

const DiskInventory& IndexPage::Inventory() {
  if (!inventory_) inventory_ = std::make_unique<WindowDiskInventory>();
  return *inventory_;
}

void IndexPage::SetDiskInventory(std::unique_ptr<DiskInventory> inventory) {
  Inventory();
  inventory_->Replace(std::move(inventory));
}

IndexingRun& IndexPage::IndexRunner() {
  if (!indexing_run_) indexing_run_ = std::make_unique<IndexingRun>(folders_, Inventory(), words_);
  return *indexing_run_;
}

const std::string& IndexPage::CurrentIndexName() {
  return IndexRunner().CurrentIndexName();
}

// Starts a run, or stops the one under way. The walk lets the event loop run once per folder, so the
// Stop click arrives from inside it: it lowers the flag and puts the window at rest before it returns
// (closing relies on that); the walk then unwinds and the click that started the run ends it again.
void IndexPage::BitBtnIndexDBClick() {
  if (run_.search) {
    ShowStopSearch();
    return;
  }
  if (!run_.indexing) host_.RefreshRegistry();
  // Index when connected (index_page_disks.cpp): that database alone, whatever the check marks.
  const bool on_connect = !run_.indexing && !on_connect_name_.empty();
  const long on_connect_row = on_connect ? FindByRealName(index_db_->Rows(), on_connect_name_) : -1;
  if (on_connect && on_connect_row < 0) return;  // deleted meanwhile
  if (!run_.indexing && !on_connect && !HasDueRows(index_db_->Rows(), run_.scheduled_run)) return;
  // The run records each database on the file, matched by RealName: the grid's rows go there first.
  if (!run_.indexing) WriteDataBases();
  run_.current_index_name.clear();
  run_.indexing = !run_.indexing;
  if (run_.indexing) {
    timer_index_.start();
    timer_scheduled_.stop();
    BitBtnIndexDB->setText(Q(texts_.Text("vCap1055")));
  } else {
    timer_index_.stop();
    timer_scheduled_.start();
  }
  QCoreApplication::processEvents();
  // A click that would start a walk while the stopped one is still unwinding lets that one go on.
  if (IndexRunner().Running() && run_.indexing) return;
  lamp_index_->SetWorking(true);
  IndexRunReport report;
  if (index_db_->rowCount() > 0 && run_.indexing) {
    IndexRunOptions options;
    options.scheduled = run_.scheduled_run;
    if (on_connect) options.only_rows = {static_cast<size_t>(on_connect_row)};
    IndexRunHooks hooks;
    hooks.pump = [this] {
      run_.current_index_name = indexing_run_->CurrentIndexName();
      QCoreApplication::processEvents();
    };
    // The disk of an on-connect run leaving stops it as a Stop would: the old index stays.
    hooks.stop_requested = [this, on_connect] {
      return !run_.indexing || (on_connect && on_connect_disk_left_);
    };
    hooks.database_started = [this](size_t row) { DatabaseStarted(row); };
    hooks.database_done = [this](size_t row) { IndexDatabaseDone(row); };
    report = IndexRunner().Run(index_db_->RowsForRun(), options, hooks);
  }
  EndIndexRun();
  ReportIndexErrors(report);
  ShowUnlistableFolders(this, report, index_db_->Rows());
}

// A database's turn has come: its row shows the working status and the panels its name, at once, so
// that a database done before the first tick of TimerIndex is still seen.
void IndexPage::DatabaseStarted(size_t row) {
  if (!indexing_run_) return;
  index_db_->SetWorkingRow(static_cast<int>(row), indexing_run_->Progress().working_status);
  ShowProgress();
}

// A database's result is in its row and in the registry file: show it and list it for searching. The
// row shows its own status again, whatever the run could record.
void IndexPage::IndexDatabaseDone(size_t row) {
  index_db_->ClearWorkingRow();
  index_db_->RowChanged(static_cast<int>(row));
  const TDatabaseEntry& e = index_db_->Rows().at(row);
  if (e.TypeStatus == status_code::kCompleted || e.TypeStatus == status_code::kScheduledCompleted) {
    PanelTimeDB->setText(Q(e.TimeIndex));
    PanelIndexedDB->setText(Q(texts_.Text("vCap1200") + e.Items));
  }
  host_.ListForSearch(index_db_->Rows());
}

// The window at rest again. Runs at the end of every click, the Stop's included.
void IndexPage::EndIndexRun() {
  BitBtnIndexDB->setText(Q(texts_.Text("vCap1050")));
  lamp_index_->SetWorking(false);
  run_.current_index_name.clear();
  const std::pair<QLabel*, const char*> kRestingCaptions[] = {{PanelIndexedDB, "vCap1200"},
                                                              {PanelFileDB, "vCap1210"},
                                                              {PanelTimeDB, "vCap1220"},
                                                              {PanelDatabaseDB, "vCap1230"}};
  for (const auto& [panel, key] : kRestingCaptions) panel->setText(Q(texts_.Text(key)));
  // A Stop before a database's turn, or a database that could record nothing, leaves no row working.
  index_db_->ClearWorkingRow();
  index_db_->RowsChanged();
  // A Stop arrives from inside the walk, whose run still holds the grid's rows: the run has recorded
  // every finished database already, and the click that started it saves once it has unwound.
  if (!IndexRunner().Running()) WriteDataBases();
  run_.scheduled_run = false;
  run_.indexing = false;
  timer_index_.stop();
  timer_scheduled_.start();
}

// Index files that could not be written are named, with the reason, once the window is at rest; the
// message does not hold up anything (the run went on with the other databases).
void IndexPage::ReportIndexErrors(const IndexRunReport& report) {
  QString lines;
  for (const DatabaseOutcome& d : report.databases) {
    if (!d.error) continue;
    const std::string title = d.row < index_db_->Rows().size() ? index_db_->Rows()[d.row].NameDatabase : "";
    lines += tr("%1: %2\n").arg(Q(title), Q(d.error->message));
  }
  if (lines.isEmpty()) return;
  auto* box = new QMessageBox(QMessageBox::Warning, host_.Window().windowTitle(),
                              tr("The index of these databases could not be written:"), QMessageBox::Ok,
                              &host_.Window());
  box->setObjectName("IndexErrors");
  box->setInformativeText(lines.trimmed());
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

// Progress of the run under way: the lamp and the row status in turn, then the four panels.
void IndexPage::TimerIndexTimer() {
  if (!indexing_run_ || !indexing_run_->Running()) return;
  if (run_.timer_phase) {
    lamp_index_->SetWorking(true);
  } else {
    const IndexProgress p = indexing_run_->Progress();
    if (p.row < index_db_->Rows().size()) index_db_->SetWorkingRow(static_cast<int>(p.row), p.working_status);
  }
  ShowProgress();
  run_.timer_phase = !run_.timer_phase;
}

void IndexPage::ShowProgress() {
  const IndexProgress p = indexing_run_->Progress();
  const IndexPanelCaptions captions = PanelCaptionsOf(p, words_);
  PanelIndexedDB->setText(Q(captions.indexed));
  PanelTimeDB->setText(Q(captions.time));
  PanelDatabaseDB->setText(Q(captions.database));
  PanelFileDB->setText(Q(texts_.Text("vCap1210")) + FitPathToWidth(Q(p.current_item),
                                                                   PanelFileDB->width() - kItemPanelMargin,
                                                                   PanelFileDB->fontMetrics()));
}

}  // namespace quelstor::gui
