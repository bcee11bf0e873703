/*
 * Looks up status and yes/no words in the UI text table on each call, and formats figures with the
 * current DisplayFormat.
 */
#include "shell/table_words.h"

namespace quelstor {

std::string_view StatusKey(std::string_view code) {
  // Position, not key number, ties a word to its code: "04" takes index 3, "vCap4090".
  static constexpr std::string_view kKeys[] = {"vCap4000", "vCap4080", "vCap4100", "vCap4090", "vCap4010",
                                               "vCap4020", "vCap4030", "vCap4040", "vCap4050", "vCap4060"};
  if (code.size() != 2 || code[0] < '0' || code[0] > '1' || code[1] < '0' || code[1] > '9') return {};
  int n = (code[0] - '0') * 10 + (code[1] - '0');
  // The digit check lets "00" and "11" to "19" through; they would index outside the array.
  if (n < 1 || n > 10) return {};
  return kKeys[n - 1];
}

std::string TableWords::StatusWord(std::string_view code) const {
  const std::string_view key = StatusKey(code);
  return key.empty() ? std::string() : texts_.Text(key);
}

std::string TableWords::ScheduledWord(bool scheduled) const {
  return texts_.Text(scheduled ? "vCap4120" : "vCap4110");
}

std::string TableWords::FolderWord() const { return " " + texts_.Text("vCap4070"); }

std::string TableWords::Size(int64_t bytes) const { return FormatSize(bytes, fmt_); }

std::string TableWords::Count(int64_t count) const { return FormatCount(count, fmt_); }

std::string TableWords::Moment(int64_t local_seconds) const { return FormatDateTime(local_seconds, fmt_); }

}  // namespace quelstor
