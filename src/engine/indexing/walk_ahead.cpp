#include "indexing/walk_ahead.h"

#include <unistd.h>

#include "core/app_folders.h"

namespace quelstor {

FolderNode::~FolderNode() {
  if (fd >= 0) ::close(fd);
}

WalkAhead::WalkAhead(const std::unordered_set<std::string>& excluded, int64_t now, const WalkOptions& options,
                     int listers, std::string included)
    : excluded_(excluded),
      now_(now),
      options_(options),
      listers_(listers),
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

void WalkAhead::Fill(FolderNode& n, FolderLister& lister) {
  FolderNode* parent = n.parent;
  if (parent) n.path.assign(parent->path).append(n.name).push_back(kPathDelim);
  struct statx self;
  int fd = lister.Open(parent ? parent->fd : -1, n.name.c_str(), n.check_identity ? &n.expected : nullptr,
                       n.path, self);
  if (parent) {
    std::lock_guard<std::mutex> lock(mu_);
    if (--parent->unopened == 0) {
      ::close(parent->fd);
      parent->fd = -1;
    }
  }
  n.out_of_descriptors = fd < 0 && lister.out_of_descriptors();
  n.listed = fd >= 0 && lister.List(fd, self, n.path, &quit_);
  if (!n.listed) {
    if (fd >= 0) ::close(fd);
    return;
  }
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
    child->expected = {self.stx_dev_major, self.stx_dev_minor, e.inode};
    // An entry listed without its inode (no search permission here) is opened without the check;
    // O_NOFOLLOW and O_DIRECTORY still hold, and such a folder cannot be opened anyway.
    child->check_identity = e.inode != 0;
    child->key.reserve(n.key.size() + 4);
    child->key.assign(n.key);
    for (int shift = 24; shift >= 0; shift -= 8) child->key.push_back(static_cast<char>(ordinal >> shift));
    ++ordinal;
    n.children.push_back(std::move(child));
  }
  n.bytes = n.entries.capacity() * sizeof(ListedEntry) + n.names.capacity() +
            n.children.size() * (sizeof(FolderNode) + 64);
  n.unopened = n.children.size();
  if (n.unopened)
    n.fd = fd;
  else
    ::close(fd);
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
  FolderLister lister(excluded_, now_);
  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    FolderNode* m = TakeAhead();
    if (!m) {
      work_cv_.wait(lock);
      continue;
    }
    lock.unlock();
    Fill(*m, lister);
    lock.lock();
    Publish(*m);
  }
}

}  // namespace quelstor
