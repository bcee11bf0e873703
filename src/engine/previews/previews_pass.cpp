#include "previews/previews_pass.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/database_options_file.h"
#include "format/index_format.h"

namespace quelstor {

namespace {

// Pictures decoded between two looks at the event loop's queue of entries to write: bounds the memory
// held by previews not yet written.
constexpr size_t kChunk = 64;

struct Slot {
  uint32_t ordinal = 0;
  std::string blob;  // a reused blob, or the new one once made
  std::string path;  // to decode; empty for a reused blob
  int64_t size = 0, modified = 0;
  bool keep = true;  // false: nothing to write (unreadable now, or not reached after a Stop)
};

// Decodes every slot with a path on `threads` workers; the caller's thread pumps and watches Stop.
void DecodeChunk(std::vector<Slot>& slots, const PreviewMakerTable& maker, int flags, int threads,
                 const SidePassInput& in, bool& stopped) {
  std::vector<size_t> todo;
  for (size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].path.empty()) todo.push_back(i);
  if (todo.empty()) return;
  std::atomic<size_t> next{0};
  std::atomic<bool> halt{false};
  std::mutex m;
  std::condition_variable cv;
  size_t finished = 0;
  std::vector<bool> done(slots.size(), false);
  auto work = [&] {
    for (;;) {
      if (halt.load()) break;
      const size_t k = next.fetch_add(1);
      if (k >= todo.size()) break;
      Slot& s = slots[todo[k]];
      FilePreview p = MakeFilePreview(maker, s.path, flags);
      if (p.state == PreviewState::kUnreadable)
        s.keep = false;
      else
        s.blob = PackPreview(s.size, s.modified, p.state, p.width, p.height, p.jpeg);
      std::lock_guard lock(m);
      done[todo[k]] = true;
    }
    std::lock_guard lock(m);
    ++finished;
    cv.notify_all();
  };
  const int n = std::max(1, threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < n; ++t) workers.emplace_back(work);
  {
    std::unique_lock lock(m);
    while (finished < static_cast<size_t>(n)) {
      cv.wait_for(lock, std::chrono::milliseconds(50));
      lock.unlock();
      if (in.pump) in.pump();
      if (!halt.load() && in.stop_requested && in.stop_requested()) {
        halt = true;
        stopped = true;
      }
      lock.lock();
    }
  }
  for (std::thread& w : workers) w.join();
  for (size_t i : todo)
    if (!done[i]) slots[i].keep = false;  // not reached before the Stop
}

}  // namespace

Status PreviewsPass::Fill(const SidePassInput& in, SideFileWriter& out, bool& stopped) const {
  const PreviewMakerTable* maker = maker_;
  std::optional<Error> load_error;
  int flags = 0;
  if (in.switches.thumbnailers) {  // the user lets the desktop's thumbnailers in
    if (!maker) {
      auto loaded = LoadPreviewMaker();
      if (!loaded) return loaded.error();
      maker = *loaded;
    }
    flags |= kPreviewWithThumbnailers;
  }
  std::vector<Slot> chunk;
  size_t to_decode = 0;
  auto flush = [&] {
    if (to_decode > 0 && !stopped) {
      if (!maker) {
        auto loaded = LoadPreviewMaker();
        if (!loaded) {
          load_error = loaded.error();
          return false;
        }
        maker = *loaded;
      }
      DecodeChunk(chunk, *maker, flags, threads_, in, stopped);
    }
    for (Slot& s : chunk)
      if (s.keep && !s.blob.empty()) out.Add(s.ordinal, s.blob);
    chunk.clear();
    to_decode = 0;
    return true;
  };
  const bool whole = in.new_pair.ForEach([&](const PairRecord& r) {
    if (r.type != 'a') return true;  // files only, never a link
    if (!HasPictureExtension(r.name) && !(flags && maker->wants(std::string(r.name).c_str(), flags)))
      return true;
    Slot s;
    s.ordinal = r.ordinal;
    s.size = r.size;
    s.modified = r.modified;
    if (auto old = in.old_entries.Find(r.folder, r.name)) {
      StoredPreview p;
      if (UnpackPreview(*old, p) && p.size == r.size && p.modified == r.modified) {
        s.blob.assign(*old);
        chunk.push_back(std::move(s));
        return true;
      }
    }
    if (stopped || (in.stop_requested && in.stop_requested())) {
      stopped = true;
      return true;  // carry over what is known, read nothing new
    }
    s.path.reserve(r.folder.size() + r.name.size());
    s.path.append(r.folder).append(r.name);
    chunk.push_back(std::move(s));
    if (++to_decode >= kChunk) return flush();
    return true;
  });
  if (whole) flush();
  if (load_error) return load_error;
  return std::nullopt;
}

const SidePass& StoredPreviewsPass() {
  static const PreviewsPass pass;
  return pass;
}

}  // namespace quelstor
