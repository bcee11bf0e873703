#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace quelstor {

// Replaces `path` with `content` in one step: a temporary file beside it is written, flushed to disk
// and renamed over the old one. A crash or a full disk leaves either the old file or the new one,
// never a mix; on failure the temporary file is removed and the error names the file and the cause.
Status WriteFileAtomically(const std::string& path, std::string_view content);

// Reads a whole file. A missing file is an error like any other; callers that accept it check first.
Result<std::string> ReadWholeFile(const std::string& path);

// "strerror(errno)" for the current errno, as used in every file error message.
std::string ErrnoText(int err);

}  // namespace quelstor
