#include "pages/found_copies.h"

#include <algorithm>
#include <optional>
#include <set>

#include "copies/copies.h"
#include "core/database_entry.h"
#include "kit/qt_text.h"

namespace quelstor::gui {

namespace {

QStringList Unreadable(const CatalogueEntries& entries) {
  QStringList lines;
  for (const auto& f : entries.failures())
    lines << Q(entries.database(f.database).title) + ": " + Q(f.message);
  return lines;
}

}  // namespace

FoundListing CopiesOf(const std::vector<TFoundFile>& files, const std::vector<CatalogueDatabase>& databases,
                      const std::string& databases_folder, const ShownText& shown) {
  FoundListing out;
  std::vector<const TFoundFile*> targets;
  for (const TFoundFile& f : files)
    if (!f.IsFolder()) targets.push_back(&f);
  if (targets.empty() || databases.empty()) return out;
  // Every entry of the sizes asked about: the files themselves are among them (with their content
  // hashes, where their database records them), and so is each copy, whatever its name when hashes
  // decide.
  EntryFilter filter;
  for (const TFoundFile* f : targets) filter.sizes.push_back(ParseInt64(f->SizeBytes, 0));
  std::sort(filter.sizes.begin(), filter.sizes.end());
  filter.sizes.erase(std::unique(filter.sizes.begin(), filter.sizes.end()), filter.sizes.end());
  CatalogueEntries entries;
  entries.Load(databases_folder, databases, filter);
  out.unreadable = Unreadable(entries);
  std::set<uint32_t> picked;
  for (const TFoundFile* f : targets) {
    CopyKey shown_key;
    shown_key.size = ParseInt64(f->SizeBytes, 0);
    shown_key.modified = ParseInt64(f->ModifiedSeconds, 0);
    shown_key.name = f->Name;
    // The file's own entry gives its full key; a file the catalogue no longer holds is looked for by
    // what its row shows.
    std::optional<CopyKey> key;
    for (size_t i = 0; i < entries.size() && !key; ++i)
      if (entries.NameOf(i) == f->Name && entries.FolderOf(i) == f->Folder &&
          entries.at(i).size == shown_key.size && entries.at(i).modified == shown_key.modified &&
          entries.database(entries.DatabaseOf(i)).title == f->Database)
        key = KeyOf(entries, i);
    const std::vector<uint32_t> copies = FindCopiesOf(entries, key ? *key : shown_key);
    if (!copies.empty()) ++out.targets;
    picked.insert(copies.begin(), copies.end());
  }
  for (uint32_t i : picked) {
    out.rows.push_back(FoundFileOf(entries, i, shown));
    out.total_size += static_cast<uint64_t>(entries.at(i).size);
  }
  return out;
}

FoundListing FilesWithNoCopy(const std::vector<CatalogueDatabase>& check,
                             const std::vector<CatalogueDatabase>& within,
                             const std::string& databases_folder, const ShownText& shown) {
  FoundListing out;
  if (check.empty() || within.empty()) return out;
  // One list of databases, each once, with the sets it belongs to.
  std::vector<CatalogueDatabase> all;
  std::vector<bool> in_check, in_within;
  const auto add = [&](const CatalogueDatabase& d, bool is_check) {
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const CatalogueDatabase& a) { return a.real_name == d.real_name; });
    size_t at = static_cast<size_t>(it - all.begin());
    if (it == all.end()) {
      all.push_back(d);
      in_check.push_back(false);
      in_within.push_back(false);
    }
    (is_check ? in_check : in_within)[at] = true;
  };
  for (const auto& d : check) add(d, true);
  for (const auto& d : within) add(d, false);
  CatalogueEntries entries;
  entries.Load(databases_folder, all);
  out.unreadable = Unreadable(entries);
  if (!out.unreadable.isEmpty()) return out;
  const UniqueFiles unique = FindUnique(entries, in_check, in_within);
  out.rows.reserve(unique.entries.size());
  for (uint32_t i : unique.entries) out.rows.push_back(FoundFileOf(entries, i, shown));
  out.total_size = unique.total_size;
  return out;
}

}  // namespace quelstor::gui
