/*
 * Looks up one entry's preview in a database without touching the file it was made from. The pair
 * and its previews file are opened under one shared lock, the index is scanned for the entry's
 * ordinal, and that ordinal finds the blob in the previews file. Each stage that ends the search
 * early leaves its own answer in the result.
 */
#include "previews/stored_preview.h"

#include <optional>

#include "core/catalogue_lock.h"
#include "format/index_format.h"
#include "indexing/side_files.h"

namespace quelstor {

Result<StoredPreviewLookup> FindStoredPreview(const std::string& databases_folder, std::string_view real_name,
                                              std::string_view folder, std::string_view name) {
  StoredPreviewLookup out;
  PairView pair;
  SideFileReader reader;
  bool have_file = false;
  {
    // The files are mapped under the shared lock; what is mapped stays readable after a new pair is
    // swapped in, so the lock goes as soon as they are open.
    auto lock = LockPairForReading(databases_folder, real_name);
    if (!lock) return lock.error();
    if (Status st =
            pair.Open(ItemFilePath(databases_folder, real_name), FolderFilePath(databases_folder, real_name)))
      return *st;
    // Opened under the same lock as the pair, so that no swap can come between the two.
    have_file = reader.Open(SideFilePath(databases_folder, real_name, kPreviewsSuffix), kPreviewsKind, pair);
  }
  if (!have_file) return out;  // kNoFile
  std::optional<uint32_t> ordinal;
  // A linear scan that ends at the first entry whose name and folder both match exactly.
  pair.ForEach([&](const PairRecord& r) {
    if (r.name == name && r.folder == folder) {
      ordinal = r.ordinal;
      return false;
    }
    return true;
  });
  if (!ordinal) {
    out.answer = StoredPreviewAnswer::kNotInIndex;
    return out;
  }
  // Set before the blob is read, so both early returns below carry it. Without a usable blob
  // `state` keeps its default; with one that has no picture it tells what was recorded.
  out.answer = StoredPreviewAnswer::kNoneStored;
  auto blob = reader.Find(*ordinal);
  StoredPreview p;
  if (!blob || !UnpackPreview(*blob, p)) return out;
  out.state = p.state;
  if (!p.has_picture()) return out;
  out.answer = StoredPreviewAnswer::kFound;
  out.jpeg.assign(p.jpeg);
  out.width = p.width;
  out.height = p.height;
  return out;
}

Result<StoredPreviewLookup> FindStoredPreviewAt(const std::string& databases_folder,
                                                std::string_view real_name, std::string_view path) {
  // "/mnt/a/b.png" gives the folder "/mnt/a/" and the name "b.png". A path without a slash is
  // answered before the database is opened.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    StoredPreviewLookup none;
    none.answer = StoredPreviewAnswer::kNotInIndex;
    return none;
  }
  return FindStoredPreview(databases_folder, real_name, path.substr(0, slash + 1), path.substr(slash + 1));
}

}  // namespace quelstor
