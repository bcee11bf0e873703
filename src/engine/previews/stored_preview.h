// Reading back the preview a database keeps of one of its entries (RealName.dbq beside the pair), for
// the window's preview pane and `qel preview`, when the disk itself is not there to show the file.
// Only a previews file that belongs to the pair beside it is read (indexing/side_files.h).
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "previews/preview_blob.h"

namespace quelstor {

enum class StoredPreviewAnswer {
  kFound,       // `jpeg` holds it
  kNoFile,      // no previews file of this pair (previews off, not indexed since, or of another pair)
  kNotInIndex,  // the index holds no entry at that path
  kNoneStored,  // the entry has no preview (no picture, or one that gave none: `state` says which)
};

struct StoredPreviewLookup {
  StoredPreviewAnswer answer = StoredPreviewAnswer::kNoFile;
  PreviewState state = PreviewState::kNotPicture;  // kFound, kNoneStored with a record
  std::string jpeg;
  int width = 0;
  int height = 0;
};

// The stored preview of the entry `folder` + `name` (as the index holds them: the folder with its
// trailing "/") of database `real_name`. An error only when the pair cannot be read at all.
Result<StoredPreviewLookup> FindStoredPreview(const std::string& databases_folder, std::string_view real_name,
                                              std::string_view folder, std::string_view name);

// The same for a path written as one (folder + name), split at its last "/".
Result<StoredPreviewLookup> FindStoredPreviewAt(const std::string& databases_folder,
                                                std::string_view real_name, std::string_view path);

}  // namespace quelstor
