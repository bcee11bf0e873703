/*
 * Joins three things by a row's RealName: the disks of the last look, the grid's rows and the
 * marks kept in the databases folder. A settled mount change or the first SetRows leads to
 * LookNow, which reads the disks, while SetRows and MarkChanged otherwise reuse the disks already
 * read. These paths meet in Compare, which rebuilds states_, emits Changed when something differs
 * and, after a fresh look, reports the databases due for indexing. Of, Absent and Note answer from
 * states_ alone.
 */
#include "pages/disk_presence.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <QSocketNotifier>
#include <QStringList>

#include "core/database_options_file.h"
#include "core/unix_time.h"
#include "kit/qt_text.h"
#include "shell/table_words.h"

namespace quelstor::gui {

QBrush AbsentDiskBrush() {
  return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
}

DiskPresence::DiskPresence(const DiskInventory& inventory, const TableWords& words, QObject* parent)
    : QObject(parent), inventory_(inventory), words_(words) {
  setObjectName("DiskPresence");
  // Single shot, so a burst of changes ends in one look; a repeating timer would go on reading the
  // disks.
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &DiskPresence::LookNow);
}

DiskPresence::~DiskPresence() = default;

bool DiskPresence::Follow(const std::string& path) {
  auto table = MountTableWatch::Open(path);
  if (!table) return false;
  // The old notifier goes before its table is replaced, so none is left on a descriptor no longer
  // held. When the open above fails, whatever was followed before stays followed.
  delete notifier_;
  table_ = std::make_unique<MountTableWatch>(std::move(*table));
  // The kernel signals a changed mountinfo as an exceptional condition; it stays readable all the
  // time, so a Read notifier would not tell a change.
  notifier_ = new QSocketNotifier(table_->fd(), QSocketNotifier::Exception, this);
  connect(notifier_, &QSocketNotifier::activated, this, &DiskPresence::MountTableChanged);
  return true;
}

// Each change restarts the quiet moment: the look comes once the table has settled.
void DiskPresence::MountTableChanged() {
  settle_.start();
}

void DiskPresence::SetRows(const std::vector<TDatabaseEntry>& rows, const std::string& databases_folder) {
  rows_ = rows;
  databases_folder_ = databases_folder;
  marks_ = ReadChangedMarks(databases_folder_, rows_);
  if (!looked_) {
    LookNow();
    return;
  }
  Compare(false);
}

void DiskPresence::LookNow() {
  auto disks = inventory_.Disks();
  // A table that cannot be read tells nothing: the rows keep what the last look found.
  if (!disks) return;
  disks_ = std::move(*disks);
  // Set only after a successful read, so that after a failed first look the next SetRows tries
  // again.
  looked_ = true;
  Compare(true);
}

void DiskPresence::Compare(bool fresh_look) {
  const int64_t now = NowUnixSeconds();
  std::map<std::string, State> states;
  for (const TDatabaseEntry& row : rows_) {
    // With a repeated RealName the first row decides.
    if (row.RealName.empty() || states.count(row.RealName)) continue;
    State s;
    s.connection = ConnectionOf(row.ID, disks_);
    // A database never indexed ("-") holds the moment it was made there, not one of its disk.
    s.last_indexed = row.TimeIndex == "-" ? 0 : ParseInt64(row.LastUpdate, 0);
    auto was = states_.find(row.RealName);
    if (was != states_.end()) {
      // The moment is carried over from the last comparison. A disk connected at the first look
      // has since 0; found gone by a look at 1000 it gets 1000, and later SetRows calls keep that.
      s.since = was->second.since;
      // Seen going or coming by this window: the moment is known. A row new to the grid, or the
      // first look, knows only its index's moment.
      if (fresh_look && was->second.connection != s.connection) s.since = now;
    }
    if (auto m = marks_.find(row.RealName); m != marks_.end()) s.changed = m->second;
    states.emplace(row.RealName, s);
  }
  // With equal sizes, finding each new name among the old ones proves the names are the same, so
  // removed rows need no search of their own.
  bool changed = states.size() != states_.size();
  for (auto it = states.begin(); !changed && it != states.end(); ++it) {
    auto was = states_.find(it->first);
    changed = was == states_.end() || was->second.connection != it->second.connection ||
              was->second.since != it->second.since || was->second.last_indexed != it->second.last_indexed ||
              was->second.changed != it->second.changed;
  }
  // Replaced before the signal, so a slot that calls Of or Note reads the new states.
  states_ = std::move(states);
  if (changed) emit Changed();

  if (!fresh_look || databases_folder_.empty()) return;
  const DatabaseOptionsTable options = ReadOptionsFile(databases_folder_);
  std::vector<std::string> due;
  for (const OnConnectTracker::Change& c : tracker_.Look(rows_, options, disks_, now))
    if (c.index_due) due.push_back(c.real_name);
  if (!due.empty() && index_due) index_due(due);
}

void DiskPresence::MarkChanged(const std::vector<std::string>& real_names) {
  if (real_names.empty() || databases_folder_.empty()) return;
  auto marks = MarkChangedSinceIndex(databases_folder_, real_names, NowUnixSeconds(), words_);
  if (marks) {
    marks_ = std::move(*marks);
  } else {
    // The file could not be written: the window still knows, for as long as it runs.
    for (const std::string& name : real_names) marks_.emplace(name, NowUnixSeconds());
  }
  // The states hold copies of the marks, so Note shows a new mark only after this.
  Compare(false);
}

// The pointer holds until the next Compare, which replaces the map.
const DiskPresence::State* DiskPresence::Of(const std::string& real_name) const {
  auto it = states_.find(real_name);
  return it == states_.end() ? nullptr : &it->second;
}

// False for an unknown connection too, so a row is greyed only on a definite answer.
bool DiskPresence::Absent(const std::string& real_name) const {
  const State* s = Of(real_name);
  return s && s->connection == DiskConnection::kNotConnected;
}

QString DiskPresence::Note(const std::string& real_name) const {
  const State* s = Of(real_name);
  if (!s) return {};
  const UiText& texts = words_.texts();
  QStringList lines;
  switch (s->connection) {
    case DiskConnection::kConnected:
      lines << Q(texts.Text("vCap6120"));
      break;
    case DiskConnection::kNotConnected:
      // The moment seen by this window wins over the index's: since 0 with last_indexed 500 words
      // the moment 500, and with both 0 no moment is given.
      if (s->since > 0)
        lines << Q(texts.Text("vCap6125")).arg(Q(words_.Moment(s->since)));
      else if (s->last_indexed > 0)
        lines << Q(texts.Text("vCap6130")).arg(Q(words_.Moment(s->last_indexed)));
      else
        lines << Q(texts.Text("vCap6135"));
      break;
    case DiskConnection::kUnknown:
      break;
  }
  if (s->changed) lines << Q(texts.Text("vCap6140")).arg(Q(words_.Moment(*s->changed)));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace quelstor::gui
