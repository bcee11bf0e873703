// The preview of a hit, without the widgets: which kind of preview a row gets, what happens to the
// two viewers, and reading the head of a file for the text viewer. The reading is meant for a worker
// thread: it reads in steps and gives up between steps when asked to.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "search/found_file.h"

namespace quelstor {

// A text preview shows at most this many bytes of the file: enough to read, and a 10 GB log does not
// have to be loaded and laid out whole.
inline constexpr size_t kTextPreviewLimit = size_t{1} << 20;
// A JPEG larger than this (by the row's size) is decoded at one eighth of its size.
inline constexpr int64_t kLargeJpegBytes = 1000000;

// The picture extensions, compared after ASCII letters are lowered (".JPG" is a picture).
bool IsPictureExtension(std::string_view extension);
bool IsJpegExtension(std::string_view extension);

// What a file at the row's path is, as the preview sees it.
struct FileProbe {
  bool exists = false;    // a file (not a folder) is there
  bool readable = false;  // and it could be opened for reading
};
FileProbe ProbeFile(const std::string& path);

// What the preview of one row does to the viewers.
enum class PreviewAction {
  kNothing,    // a picture whose file is missing: the previous preview stays
  kEmptyBoth,  // the file is there but cannot be read
  kEmptyText,  // no file at the path (a folder row included): the text viewer is emptied
  kPicture,    // show the file in the picture viewer
  kText,       // show the file in the text viewer
};

struct PreviewPlan {
  PreviewAction action = PreviewAction::kNothing;
  bool eighth_scale = false;  // kPicture: a large JPEG, decoded at one eighth
};

PreviewPlan PlanPreview(const TFoundFile& row, const FileProbe& probe);

// The first bytes of a file, at most `limit`.
struct FileHead {
  std::string bytes;
  int64_t file_size = 0;   // the whole file's size when the reading began
  bool truncated = false;  // the file holds more than `bytes`
  bool cancelled = false;  // `cancel` was raised; `bytes` is incomplete
};

// A text preview tells text from binary by this many first bytes: the first step of the reading.
inline constexpr size_t kBinaryProbeBytes = size_t{64} << 10;

// Whether a file whose first bytes are `head` is not text: a NUL byte among the first
// kBinaryProbeBytes, unless they start with a UTF-16 byte-order mark (UTF-16 text holds a NUL in
// every ASCII character). Such a file shown as text is only a screen of stray signs.
bool LooksBinary(std::string_view head);

// Reads the head of a file in steps of 64 KB, looking at `cancel` before each step.
Result<FileHead> ReadFileHead(const std::string& path, size_t limit,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace quelstor
