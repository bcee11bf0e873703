// The entries of one folder of a database, read from its index files for the browser's file list.
// The folder file is read up to the folder's record; the item file from its start up to the end of
// that folder's records, which are together and in rising folder order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/shown_text.h"
#include "search/found_file.h"

namespace quelstor {

// The rows of the folder `folder_path` (compared exactly, case included) of the database whose index
// files are named after `real_name`: one TFoundFile per item record of that folder, built as a search
// builds a hit, with Folder = `folder_path` and Database = `database_title`, in the grid's
// after-search order (by ExtensionKey, stable). No rows when either index file is missing or the
// folder has no record; an error, naming the file, when one is there but cannot be read, is not a
// regular file (a FIFO, a device, a link: never waited on) or the item file is damaged (empty, cut
// short). Item lines without the record shape are skipped.
Result<std::vector<TFoundFile>> ListFolder(const std::string& databases_folder, std::string_view real_name,
                                           std::string_view database_title, const std::string& folder_path,
                                           const ShownText& shown);

}  // namespace quelstor
