// How codes and raw values read where a user sees them.
//
// The engine decides what a cell holds (a status code, a byte count, a moment) and asks a ShownText
// for the words; the window answers from its language table and the desktop's locale, qel from the
// same table and the C library's locale. Whoever shows a text owns its wording: nothing below the
// window and qel knows a caption key or a date pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelstor {

class ShownText {
 public:
  virtual ~ShownText() = default;

  // The word of a status code "01".."10" (TypeStatus); any other code gives the empty text.
  virtual std::string StatusWord(std::string_view code) const = 0;
  // The Scheduled column: "Yes" or "No" in the language in use.
  virtual std::string ScheduledWord(bool scheduled) const = 0;
  // The Extension cell of a folder, blank included (" Folder").
  virtual std::string FolderWord() const = 0;
  // Bytes by powers of 1024 with at most two decimals (FormatSize's rules).
  virtual std::string Size(int64_t bytes) const = 0;
  // A count with thousands separators.
  virtual std::string Count(int64_t count) const = 0;
  // A moment given as local wall-clock Unix seconds: date and time, the time left out at 00:00:00.
  // Called for every hit of a search, possibly from its worker thread: must be thread-safe and cheap.
  virtual std::string Moment(int64_t local_seconds) const = 0;
};

}  // namespace quelstor
