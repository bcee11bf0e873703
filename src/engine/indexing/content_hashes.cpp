#include "indexing/content_hashes.h"

#include <endian.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "format/index_format.h"

namespace quelstor {

namespace {

std::atomic<uint64_t> g_bytes_read{0};
std::atomic<uint64_t> g_files_read{0};

// Reads of 1 MB: large enough that a disk streams, small enough that a Stop is seen at once.
constexpr size_t kReadSize = size_t{1} << 20;
// Files handed to the two readers at a time; the event loop runs between groups and while waiting. The
// groups start small, so that the first Stop check comes soon, and grow: on a busy machine each hand-over
// costs a wait for the scheduler, which over many small groups of an unchanged tree would add up.
constexpr size_t kFirstGroup = 256;
constexpr size_t kLargestGroup = 16384;

void Put(std::string& out, const void* p, size_t n) {
  out.append(static_cast<const char*>(p), n);
}
template <class T>
T Get(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

int64_t MtimeNs(const struct stat& st) {
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// One file record of the new pair, and what becomes of it.
struct Job {
  uint32_t ordinal = 0;
  int64_t size = 0;  // as recorded by the walk
  std::string path;
  std::optional<FileHashEntry> old;  // what the old side file held for this path
  std::optional<FileHashEntry> result;
  std::string_view kept;  // the old blob, taken over as it is: the walk saw the file unchanged
};

// Whether the walk's view of a file (its recorded size, inode and time in ns) is the one `old` was
// made from: then its hash stands without asking the file system again.
bool UnchangedSinceHashed(const FileHashEntry& old, int64_t size, const ItemStamp& seen) {
  return old.state == FileHashEntry::State::kHashed && seen.inode != 0 && size >= 0 &&
         old.size == static_cast<uint64_t>(size) && old.mtime_ns == seen.mtime_ns && old.inode == seen.inode;
}

// Decides one file: the old entry when size, time and inode are unchanged, else its bytes read (unless
// stopped: then nothing).
void HashJob(Job& job, const std::atomic<bool>& stop) {
  struct stat st;
  if (::lstat(job.path.c_str(), &st) != 0) {
    // Gone or unreachable since the walk: a reason worth keeping only when it is not a plain absence.
    if (errno != ENOENT && !stop)
      job.result = FileHashEntry{FileHashEntry::State::kUnreadable, 0, 0, 0, {}, errno};
    return;
  }
  if (!S_ISREG(st.st_mode)) return;  // it changed into something else since the walk
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const int64_t mtime = MtimeNs(st);
  const uint64_t inode = static_cast<uint64_t>(st.st_ino);
  if (job.old && job.old->state == FileHashEntry::State::kHashed && job.old->size == size &&
      job.old->mtime_ns == mtime && job.old->inode == inode) {
    job.result = job.old;
    return;
  }
  if (stop) return;
  // O_NOATIME spares the disk a write per file read; it is refused for files of other users.
  int fd = ::open(job.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NOATIME | O_NONBLOCK);
  if (fd < 0 && errno == EPERM)
    fd = ::open(job.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    job.result = FileHashEntry{FileHashEntry::State::kUnreadable, size, mtime, inode, {}, errno};
    return;
  }
  g_files_read.fetch_add(1, std::memory_order_relaxed);
  struct stat opened;
  int error = 0;
  std::optional<ContentHash> hash;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    error = EINVAL;
  } else {
    hash = HashOpenFile(fd, stop, error);
  }
  struct stat after;
  const bool steady = ::fstat(fd, &after) == 0 && after.st_size == opened.st_size &&
                      MtimeNs(after) == MtimeNs(opened) && after.st_ino == opened.st_ino;
  ::close(fd);
  if (hash && steady) {
    job.result = FileHashEntry{FileHashEntry::State::kHashed,
                               static_cast<uint64_t>(opened.st_size),
                               MtimeNs(opened),
                               static_cast<uint64_t>(opened.st_ino),
                               *hash,
                               0};
  } else if (!hash && error != 0) {
    job.result = FileHashEntry{FileHashEntry::State::kUnreadable, size, mtime, inode, {}, error};
  }
  // Stopped, or written to while it was read: no entry, the next run reads it again.
}

class HashPass : public SidePass {
 public:
  std::string_view suffix() const override { return kHashFileExt; }
  std::string_view kind() const override { return kHashFileKind; }
  bool Wanted(const DatabaseSwitches& switches) const override { return switches.hashes; }
  Status Fill(const SidePassInput& in, SideFileWriter& out, bool& stopped) const override;
};

Status HashPass::Fill(const SidePassInput& in, SideFileWriter& out, bool& stopped) const {
  std::atomic<bool> stop{false};
  auto poll = [&] {
    if (in.pump) in.pump();
    if (!stop && in.stop_requested && in.stop_requested()) stop = true;
  };
  std::vector<Job> jobs;
  size_t group = kFirstGroup;
  // The jobs of a group go to two threads (one reads while the other waits on the disk, and an
  // unchanged tree's lstat calls run side by side); this thread keeps the event loop going meanwhile.
  // The walk's inode and time of each record, when the run kept them for every record.
  const ItemStamp* stamps = in.item_stamps && in.item_stamps->size() == in.new_pair.record_count()
                                ? in.item_stamps->data()
                                : nullptr;
  size_t to_examine = 0;  // jobs of the group that the walk's figures did not settle
  auto run_group = [&] {
    if (jobs.empty()) return;
    if (to_examine == 0) {
      for (Job& job : jobs) out.Add(job.ordinal, job.kept);
      jobs.clear();
      poll();
      return;
    }
    std::atomic<size_t> next{0};
    std::atomic<int> running{2};
    std::mutex m;
    std::condition_variable done;
    auto work = [&] {
      for (size_t k; (k = next.fetch_add(1)) < jobs.size();)
        if (jobs[k].kept.empty()) HashJob(jobs[k], stop);
      if (running.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> hold(m);
        done.notify_all();
      }
    };
    std::thread a(work), b(work);
    {
      std::unique_lock<std::mutex> hold(m);
      while (running > 0) {
        if (!done.wait_for(hold, std::chrono::milliseconds(100), [&] { return running == 0; })) {
          hold.unlock();
          poll();
          hold.lock();
        }
      }
    }
    a.join();
    b.join();
    for (Job& job : jobs) {
      if (!job.kept.empty())
        out.Add(job.ordinal, job.kept);
      else if (job.result)
        out.Add(job.ordinal, HashBlob(*job.result));
    }
    jobs.clear();
    to_examine = 0;
    group = std::min(group * 2, kLargestGroup);
    poll();
  };
  in.new_pair.ForEach([&](const PairRecord& r) {
    if (r.type != 'a') return true;  // folders and links have no contents of their own
    Job& job = jobs.emplace_back();
    job.ordinal = r.ordinal;
    job.size = r.size;
    if (auto old = in.old_entries.Find(r.folder, r.name)) {
      job.old = ParseHashBlob(*old);
      if (job.old && stamps && UnchangedSinceHashed(*job.old, r.size, stamps[r.ordinal])) job.kept = *old;
    }
    if (job.kept.empty()) {
      job.path.reserve(r.folder.size() + r.name.size());
      job.path.append(r.folder).append(r.name);
      ++to_examine;
    }
    if (jobs.size() >= group) run_group();
    return true;
  });
  run_group();
  stopped = stop;
  return std::nullopt;
}

}  // namespace

std::string HashBlob(const FileHashEntry& e) {
  std::string out;
  out.reserve(kHashBlobSize);
  const auto state = static_cast<uint8_t>(e.state);
  const uint64_t size = htole64(e.size), mtime = htole64(static_cast<uint64_t>(e.mtime_ns)),
                 inode = htole64(e.inode), high = htole64(e.hash.high), low = htole64(e.hash.low);
  const uint32_t error = htole32(static_cast<uint32_t>(e.error));
  Put(out, &state, 1);
  Put(out, &size, 8);
  Put(out, &mtime, 8);
  Put(out, &inode, 8);
  Put(out, &high, 8);
  Put(out, &low, 8);
  Put(out, &error, 4);
  return out;
}

std::optional<FileHashEntry> ParseHashBlob(std::string_view blob) {
  if (blob.size() != kHashBlobSize) return std::nullopt;
  const char* p = blob.data();
  FileHashEntry e;
  const auto state = Get<uint8_t>(p);
  if (state != 1 && state != 2) return std::nullopt;
  e.state = static_cast<FileHashEntry::State>(state);
  e.size = le64toh(Get<uint64_t>(p));
  e.mtime_ns = static_cast<int64_t>(le64toh(Get<uint64_t>(p)));
  e.inode = le64toh(Get<uint64_t>(p));
  e.hash.high = le64toh(Get<uint64_t>(p));
  e.hash.low = le64toh(Get<uint64_t>(p));
  e.error = static_cast<int>(le32toh(Get<uint32_t>(p)));
  return e;
}

std::optional<ContentHash> HashOpenFile(int fd, const std::atomic<bool>& stop, int& error) {
  error = 0;
  // Read once, front to back: the kernel may read ahead further, and need not keep the pages.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  static thread_local std::unique_ptr<char[]> buffer(new char[kReadSize]);
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    const ssize_t n = ::read(fd, buffer.get(), kReadSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return std::nullopt;
    }
    if (n == 0) break;
    g_bytes_read.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    XXH3_128bits_update(&state, buffer.get(), static_cast<size_t>(n));
  }
  const XXH128_hash_t h = XXH3_128bits_digest(&state);
  return ContentHash{h.high64, h.low64};
}

const SidePass& ContentHashPass() {
  static const HashPass pass;
  return pass;
}

uint64_t HashedBytesRead() {
  return g_bytes_read.load();
}
uint64_t HashedFilesRead() {
  return g_files_read.load();
}

bool DatabaseHashes::Open(const std::string& databases_folder, const std::string& real_name) {
  cursor_ = 0;
  return reader_.Open(SideFilePath(databases_folder, real_name, kHashFileExt), kHashFileKind,
                      ItemFilePath(databases_folder, real_name), FolderFilePath(databases_folder, real_name));
}

std::optional<ContentHash> DatabaseHashes::Of(uint32_t ordinal, int64_t size) {
  const size_t n = reader_.entry_count();
  if (n == 0) return std::nullopt;
  // Asked in rising order, the next entry is at most a few steps on; otherwise a binary search.
  if (cursor_ >= n || reader_.OrdinalAt(cursor_) > ordinal || ordinal - reader_.OrdinalAt(cursor_) > 64) {
    size_t lo = 0, hi = n;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (reader_.OrdinalAt(mid) < ordinal)
        lo = mid + 1;
      else
        hi = mid;
    }
    cursor_ = lo;
  }
  while (cursor_ < n && reader_.OrdinalAt(cursor_) < ordinal) ++cursor_;
  if (cursor_ >= n || reader_.OrdinalAt(cursor_) != ordinal) return std::nullopt;
  auto blob = reader_.BlobAt(cursor_);
  if (!blob) return std::nullopt;
  auto entry = ParseHashBlob(*blob);
  if (!entry || entry->state != FileHashEntry::State::kHashed || size < 0 ||
      entry->size != static_cast<uint64_t>(size))
    return std::nullopt;
  return entry->hash;
}

}  // namespace quelstor
