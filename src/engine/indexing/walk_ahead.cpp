#include "indexing/walk_ahead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/app_folders.h"

namespace quelstor {

namespace {

constexpr size_t kKeyStep = 4;  // bytes of one level in a key

// Reads the calling thread sent to a block device (in 512-byte units): a listing that had to fetch
// folder blocks or inode tables adds to them, one served from the cache does not. Voluntary context
// switches would be no signal: with many threads they count waits on the C library's own locks (the
// time zone's, the allocator's) as well, and a warm walk then grew listers that only contended.
long DeviceReads() {
  struct rusage u;
  return getrusage(RUSAGE_THREAD, &u) == 0 ? u.ru_inblock : 0;
}

bool SameFolder(const struct statx& s, const FolderIdentity& id) {
  return s.stx_ino == id.inode && s.stx_dev_major == id.dev_major && s.stx_dev_minor == id.dev_minor;
}

}  // namespace

FolderNode::~FolderNode() {
  if (fd >= 0) ::close(fd);
}

WalkAhead::Hand::~Hand() {
  if (reopened_fd >= 0) ::close(reopened_fd);
}

WalkAhead::WalkAhead(const std::unordered_set<std::string>& excluded, int64_t now, const WalkOptions& options,
                     int listers, std::string included)
    : excluded_(excluded),
      now_(now),
      options_(options),
      listers_(listers),
      max_threads_(std::max(listers, options.max_listers)),
      own_(excluded, now),
      root_(std::make_unique<FolderNode>()) {
  root_->path = std::move(included);
  pending_.insert(root_.get());
}

WalkAhead::~WalkAhead() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  work_cv_.notify_all();
  for (auto& t : threads_) t.join();
  // The nodes still held (a walk that was stopped) close their descriptors as root_ goes.
}

void WalkAhead::StartListers() {
  if (!threads_.empty()) return;
  for (int i = 0; i < listers_; ++i) threads_.emplace_back([this] { ListerLoop(); });
}

void WalkAhead::MaybeClose(FolderNode& n) {
  if (n.fd < 0 || n.fd_users > 0) return;
  const bool needed = n.unopened > 0 && (!n.written || n.depth < kHeldLevels);
  if (needed) return;
  ::close(n.fd);
  n.fd = -1;
}

int WalkAhead::Reopen(FolderNode& p, Hand& hand) {
  if (hand.reopened_fd >= 0 && hand.reopened_key == p.key) return hand.reopened_fd;
  int fd = -1;
  // Climb from the folder reopened last when `p` is above it: the walk's order takes the subfolders
  // left on a deep path from the bottom up, so this is usually one step.
  if (hand.reopened_fd >= 0 && hand.reopened_key.size() > p.key.size() &&
      hand.reopened_key.compare(0, p.key.size(), p.key) == 0) {
    int at = hand.reopened_fd;
    for (size_t up = (hand.reopened_key.size() - p.key.size()) / kKeyStep; up > 0 && at >= 0; --up) {
      const int next = ::openat(at, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (at != hand.reopened_fd) ::close(at);
      at = next;
    }
    struct statx s;
    if (at >= 0 && statx(at, "", AT_EMPTY_PATH, STATX_INO, &s) == 0 && SameFolder(s, p.id))
      fd = at;
    else if (at >= 0)
      ::close(at);
  }
  if (fd < 0) {
    // By name from the nearest folder above that still holds its descriptor, each step checked.
    std::vector<FolderNode*> chain;  // p, its parent, ... up to the one held (excluded)
    FolderNode* held = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (FolderNode* a = &p; a; a = a->parent) {
        if (a->fd >= 0) {
          held = a;
          ++a->fd_users;
          break;
        }
        chain.push_back(a);
      }
    }
    int at = held ? held->fd : -1;
    for (size_t i = chain.size(); i-- > 0;) {
      FolderNode& step = *chain[i];
      int next;
      if (step.parent) {
        next = OpenFolderAt(at, step.name.c_str(), step.id);
      } else {
        // The included folder itself, by its path as at the start (links followed there).
        next = ::open(step.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct statx s;
        if (next >= 0 && !(statx(next, "", AT_EMPTY_PATH, STATX_INO, &s) == 0 && SameFolder(s, step.id))) {
          ::close(next);
          next = -1;
          errno = 0;
        }
      }
      const int err = errno;
      if (held == nullptr || at != held->fd) {
        if (at >= 0) ::close(at);
      }
      at = next;
      errno = err;
      if (at < 0) break;
    }
    if (held) {
      const int err = errno;
      std::lock_guard<std::mutex> lock(mu_);
      --held->fd_users;
      MaybeClose(*held);
      errno = err;
    }
    fd = at;
  }
  if (fd < 0) return -1;
  if (hand.reopened_fd >= 0) ::close(hand.reopened_fd);
  hand.reopened_fd = fd;
  hand.reopened_key = p.key;
  return fd;
}

void WalkAhead::Fill(FolderNode& n, Hand& hand) {
  FolderLister& lister = hand.lister;
  FolderNode* parent = n.parent;
  if (parent) n.path.assign(parent->path).append(n.name).push_back(kPathDelim);
  struct statx self;
  int fd = -1;
  n.out_of_descriptors = false;
  if (parent) {
    int at = -1;
    bool borrowed = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (parent->fd >= 0) {
        at = parent->fd;
        ++parent->fd_users;
        borrowed = true;
      }
    }
    if (!borrowed) {
      at = Reopen(*parent, hand);
      n.out_of_descriptors = at < 0 && OutOfDescriptors(errno);
    }
    if (at >= 0) {
      fd = lister.Open(at, n.name.c_str(), n.check_identity ? &n.expected : nullptr, n.path, self);
      n.out_of_descriptors = fd < 0 && lister.out_of_descriptors();
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (borrowed) --parent->fd_users;
    --parent->unopened;
    MaybeClose(*parent);
  } else {
    fd = lister.Open(-1, n.name.c_str(), nullptr, n.path, self);
    n.out_of_descriptors = fd < 0 && lister.out_of_descriptors();
  }
  const long reads = DeviceReads();
  n.listed = fd >= 0 && lister.List(fd, self, n.path, &quit_);
  if (DeviceReads() != reads) {
    std::lock_guard<std::mutex> lock(mu_);
    ++waits_;
  }
  if (!n.listed) {
    if (fd >= 0) ::close(fd);
    return;
  }
  n.id = {self.stx_dev_major, self.stx_dev_minor, self.stx_ino};
  const auto& listed = lister.entries();
  n.entries.reserve(listed.size());
  uint32_t ordinal = 0;
  for (ListedEntry e : listed) {
    std::string_view name = lister.NameOf(e);
    e.name_offset = static_cast<uint32_t>(n.names.size());
    n.names.append(name).push_back('\0');
    n.entries.push_back(e);
    if (e.type != 'f') continue;
    auto child = std::make_unique<FolderNode>();
    child->parent = &n;
    child->name = name;
    child->depth = n.depth + 1;
    child->expected = {self.stx_dev_major, self.stx_dev_minor, e.inode};
    // An entry listed without its inode (no search permission here) is opened without the check;
    // O_NOFOLLOW and O_DIRECTORY still hold, and such a folder cannot be opened anyway.
    child->check_identity = e.inode != 0;
    child->key.reserve(n.key.size() + kKeyStep);
    child->key.assign(n.key);
    for (int shift = 24; shift >= 0; shift -= 8) child->key.push_back(static_cast<char>(ordinal >> shift));
    ++ordinal;
    n.children.push_back(std::move(child));
  }
  n.bytes = n.entries.capacity() * sizeof(ListedEntry) + n.names.capacity() +
            n.children.size() * (sizeof(FolderNode) + 64);
  std::lock_guard<std::mutex> lock(mu_);
  n.unopened = n.children.size();
  n.fd = fd;
  MaybeClose(n);
}

void WalkAhead::Publish(FolderNode& n) {
  n.state = FolderNode::State::kReady;
  if (n.ahead) ahead_bytes_ += n.bytes;
  for (auto& c : n.children) pending_.insert(c.get());
  ready_cv_.notify_one();
  if (!n.children.empty()) work_cv_.notify_all();
}

FolderNode* WalkAhead::TakeAhead() {
  if (pending_.empty() || ahead_count_ >= options_.ahead_folders || ahead_bytes_ >= options_.ahead_bytes)
    return nullptr;
  FolderNode* m = *pending_.begin();
  pending_.erase(pending_.begin());
  m->state = FolderNode::State::kListing;
  m->ahead = true;
  ++ahead_count_;
  return m;
}

void WalkAhead::Await(FolderNode& n) {
  std::unique_lock<std::mutex> lock(mu_);
  // Listings sleep on the device: one more lister keeps one more read in flight.
  if (!threads_.empty() && waits_ >= options_.waits_per_lister &&
      static_cast<int>(threads_.size()) < max_threads_) {
    waits_ = 0;
    threads_.emplace_back([this] { ListerLoop(); });
  }
  while (n.state != FolderNode::State::kReady) {
    if (n.state == FolderNode::State::kPending) {
      pending_.erase(&n);
      n.state = FolderNode::State::kListing;
      lock.unlock();
      Fill(n, own_);
      lock.lock();
      Publish(n);
      break;
    }
    // A lister has it: list a folder further ahead meanwhile rather than idle.
    if (FolderNode* m = TakeAhead()) {
      lock.unlock();
      Fill(*m, own_);
      lock.lock();
      Publish(*m);
      continue;
    }
    ready_cv_.wait(lock);
  }
}

void WalkAhead::Written(FolderNode& n) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    n.written = true;
    MaybeClose(n);
    if (n.ahead) {
      --ahead_count_;
      ahead_bytes_ -= n.bytes;
      n.ahead = false;
      work_cv_.notify_one();
    }
  }
  std::vector<ListedEntry>().swap(n.entries);
  std::string().swap(n.names);
}

void WalkAhead::ListerLoop() {
  Hand hand(excluded_, now_);
  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    FolderNode* m = TakeAhead();
    if (!m) {
      work_cv_.wait(lock);
      continue;
    }
    lock.unlock();
    Fill(*m, hand);
    lock.lock();
    Publish(*m);
  }
}

}  // namespace quelstor
