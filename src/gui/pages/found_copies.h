// What the window asks of the copies across disks (copies/copies.h), as rows of the results list:
// every copy of some files, and the files of some databases that have no copy in others.
#pragma once

#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "copies/catalogue_entries.h"
#include "search/found_file.h"

namespace quelstor {
class ShownText;
}

namespace quelstor::gui {

struct FoundListing {
  std::vector<TFoundFile> rows;  // catalogue order
  uint64_t total_size = 0;       // the rows' sizes added up
  int targets = 0;               // CopiesOf: how many of the files asked about are in the catalogue
  QStringList unreadable;        // "title: why" of each database that could not be read
};

// Every entry of `databases` that is a copy of one of `files` (the files themselves included, when
// they are among them), each once. Folders have no copies and are passed over.
FoundListing CopiesOf(const std::vector<TFoundFile>& files, const std::vector<CatalogueDatabase>& databases,
                      const std::string& databases_folder, const ShownText& shown);

// The files of `check` with no copy in `within` (a database may be in both: its own other files then
// count). When a database cannot be read nothing is listed and `unreadable` says why: a missing disk
// must not make every file look unique.
FoundListing FilesWithNoCopy(const std::vector<CatalogueDatabase>& check,
                             const std::vector<CatalogueDatabase>& within,
                             const std::string& databases_folder, const ShownText& shown);

}  // namespace quelstor::gui
