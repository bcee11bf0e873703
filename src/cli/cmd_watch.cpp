#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <ostream>

#include "core/atomic_file.h"
#include "core/database_options_file.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "core/unix_time.h"
#include "database_options.h"
#include "indexing/connected_state.h"
#include "indexing/disk_inventory.h"
#include "indexing/indexing_run.h"
#include "indexing/mount_monitor.h"
#include "qel.h"
#include "run_report.h"
#include "terminal_text.h"

namespace quelstor::cli {

namespace {
constexpr const char* kWatchHelp =
    "Usage: qel watch\n"
    "\n"
    "Runs until SIGTERM or SIGINT (Ctrl-C), following the mount table. When the disk of a database\n"
    "whose on-connect option is set (qel edit NAME --on-connect 1d) is mounted, and its index is\n"
    "older than that age (or it was never indexed), the database is indexed, and one line is printed\n"
    "as qel index prints it. A disk already mounted when the watch starts counts as just connected.\n"
    "Each disk of such a database that comes or goes is noted on stderr, with what was done.\n"
    "A disk that comes and goes within a second starts no run; one that is unplugged during its run\n"
    "stops the run, and the database keeps its previous index. The locks are those of qel index: a\n"
    "database that another run is indexing is skipped. Meant for a systemd user service.\n";

// How long the mount table must stay quiet before the watch looks at it: a disk being plugged in is
// often mounted, remounted or joined by its other partitions within moments, and one that comes and
// goes quickly must not start a run.
constexpr int kSettleMs = 1000;

// SIGTERM and SIGINT raise a flag and wake the watch through a pipe, for as long as this lives.
class StopSignals {
 public:
  StopSignals() {
    stop_ = 0;
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    write_end_ = pipe_[1];
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleeping poll() returns at once
    ::sigaction(SIGTERM, &sa, &old_term_);
    ::sigaction(SIGINT, &sa, &old_int_);
  }
  ~StopSignals() {
    ::sigaction(SIGTERM, &old_term_, nullptr);
    ::sigaction(SIGINT, &old_int_, nullptr);
    write_end_ = -1;
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  static bool Stopped() { return stop_ != 0; }
  int wake_fd() const { return pipe_[0]; }

 private:
  static void OnSignal(int) {
    stop_ = 1;
    if (write_end_ >= 0) {
      const char byte = 1;
      [[maybe_unused]] ssize_t n = ::write(write_end_, &byte, 1);
    }
  }
  static inline volatile std::sig_atomic_t stop_ = 0;
  static inline volatile int write_end_ = -1;
  int pipe_[2] = {-1, -1};
  struct sigaction old_term_ {
  }, old_int_{};
};

class Watcher {
 public:
  Watcher(Context& ctx, MountTableWatch& table, const StopSignals& signals)
      : ctx_(ctx), table_(table), signals_(signals), inventory_(SystemDiskInventory()) {}

  int Run() {
    bool look = true;  // the first look comes at once: disks mounted already count as connected now
    while (!StopSignals::Stopped()) {
      if (look) {
        look = false;
        LookAndIndex(look);
        if (look) look = Settled();  // the table changed during a run
        continue;
      }
      switch (table_.Wait(-1, signals_.wake_fd())) {
        case MountTableWatch::Event::kChanged:
          look = Settled();
          break;
        case MountTableWatch::Event::kError:
          return Fail(ctx_, "the mount table can no longer be followed");
        case MountTableWatch::Event::kWoken:
        case MountTableWatch::Event::kTimeout:
          break;
      }
    }
    return kExitOk;
  }

 private:
  // Waits until the table has been quiet for kSettleMs; false when a stop came first.
  bool Settled() {
    for (;;) {
      switch (table_.Wait(kSettleMs, signals_.wake_fd())) {
        case MountTableWatch::Event::kChanged:
          continue;
        case MountTableWatch::Event::kTimeout:
          return !StopSignals::Stopped();
        case MountTableWatch::Event::kWoken:
        case MountTableWatch::Event::kError:
          return false;
      }
    }
  }

  // Notes which disks are connected now and indexes, one at a time, the databases whose disk has just
  // come and whose index is old enough. `look_again` is raised when the table changed during a run.
  void LookAndIndex(bool& look_again) {
    auto disks = inventory_->Disks();
    if (!disks) {
      ctx_.err << "qel: " << ForStream(ctx_.err, disks.error().message) << "\n";
      return;
    }
    auto load = ReadDataBases(ctx_.folders.databases, ctx_.words);
    if (!load) {
      ctx_.err << "qel: " << ForStream(ctx_.err, load.error().message) << "\n";
      return;
    }
    const DatabaseOptionsTable options = ReadOptionsFile(ctx_.folders.databases);
    std::vector<std::string> due;
    for (const OnConnectTracker::Change& c : tracker_.Look(load->rows, options, *disks, NowUnixSeconds())) {
      // A service's log says why a disk that came did or did not start a run.
      const long at = FindByRealName(load->rows, c.real_name);
      const std::string title = ForStream(ctx_.err, load->rows[static_cast<size_t>(at)].NameDatabase);
      if (!c.connected) {
        ctx_.err << "qel: " << title << ": the disk is disconnected\n";
      } else if (c.index_due) {
        ctx_.err << "qel: " << title << ": the disk is connected; indexing\n";
        due.push_back(c.real_name);
      } else {
        ctx_.err << "qel: " << title << ": the disk is connected; the index is younger than "
                 << options.Get(c.real_name).on_connect->text << "\n";
      }
    }
    ctx_.err << std::flush;
    for (const std::string& real_name : due) {
      if (StopSignals::Stopped()) return;
      IndexOne(real_name, look_again);
    }
  }

  void IndexOne(const std::string& real_name, bool& look_again) {
    // The registry as it is now: the row may have moved or gone since the look.
    auto load = ReadDataBases(ctx_.folders.databases, ctx_.words);
    if (!load) {
      ctx_.err << "qel: " << ForStream(ctx_.err, load.error().message) << "\n";
      return;
    }
    const long index = FindByRealName(load->rows, real_name);
    if (index < 0) return;
    const std::string id = load->rows[static_cast<size_t>(index)].ID;
    IndexRunOptions run_options;
    run_options.only_rows = {static_cast<size_t>(index)};
    bool disk_left = false;
    IndexRunHooks hooks;
    // Tested once per folder: a signal, or the database's disk leaving the table, stops the walk and
    // the database keeps its previous index.
    hooks.stop_requested = [&] {
      if (StopSignals::Stopped() || disk_left) return true;
      if (!table_.Changed()) return false;
      look_again = true;
      auto disks = inventory_->Disks();
      disk_left = disks && ConnectionOf(id, *disks) != DiskConnection::kConnected;
      return disk_left;
    };
    IndexingRun run(ctx_.folders, *inventory_, ctx_.words);
    IndexRunReport report = run.Run(load->rows, run_options, hooks);
    PrintRunReport(ctx_, load->rows, report);
    if (disk_left) {
      ctx_.err << "qel: " << ForStream(ctx_.err, load->rows[static_cast<size_t>(index)].NameDatabase)
               << ": the disk left during the run; the previous index is kept\n";
      tracker_.Forget(real_name);  // its return is a new connection
    }
    ctx_.out << std::flush;
    ctx_.err << std::flush;
  }

  Context& ctx_;
  MountTableWatch& table_;
  const StopSignals& signals_;
  std::unique_ptr<DiskInventory> inventory_;
  OnConnectTracker tracker_;
};

}  // namespace

int CmdWatch(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kWatchHelp;
    return kExitOk;
  }
  if (!args.empty()) return UsageError(ctx, "watch", "unexpected argument '" + args[0] + "'");
  auto table = MountTableWatch::Open();
  if (!table) return Fail(ctx, table.error().message);
  StopSignals signals;
  if (signals.wake_fd() < 0) return Fail(ctx, "cannot make a pipe: " + ErrnoText(errno));
  ctx.err << "qel: watching the mount table for " << ForStream(ctx.err, ctx.folders.databases) << std::endl;
  Watcher watcher(ctx, *table, signals);
  const int rc = watcher.Run();
  ctx.out << std::flush;
  return rc;
}

}  // namespace quelstor::cli
