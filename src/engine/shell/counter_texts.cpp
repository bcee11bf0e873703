/*
 * Each text is a caption looked up by key and set between blanks, followed by a value formatted
 * through the word table or as a duration. Nothing is kept between calls, so a changed word table
 * shows up at the next call.
 */
#include "shell/counter_texts.h"

#include <algorithm>

#include "core/database_entry.h"
#include "core/text_util.h"

namespace quelstor {

namespace {

// " Found: " from "Found:", " Found: " or "Found: ": one blank before and after the trimmed caption.
std::string Caption(const TableWords& words, std::string_view key) {
  std::string_view text = TrimSpace(words.texts().Text(key));
  // A blank or empty caption gives one blank, not the two that the general form would leave.
  return text.empty() ? std::string(" ") : " " + std::string(text) + " ";
}

}  // namespace

std::string FoundCounterText(int64_t found, const TableWords& words) {
  return Caption(words, "vCap0600") + words.Count(found);
}

std::string TimeCounterText(int32_t milliseconds, const TableWords& words) {
  return Caption(words, "vCap0630") + FormatDuration(milliseconds);
}

std::string SelectedCounterText(int64_t selected, const TableWords& words) {
  return Caption(words, "vCap0610") + words.Count(selected);
}

std::string SizeCounterText(const std::vector<const TFoundFile*>& selected, const TableWords& words) {
  uint64_t sum = 0;  // wraps like the 64-bit sum it stands for, without undefined behaviour
  for (const TFoundFile* f : selected) sum += static_cast<uint64_t>(ParseInt64(f->SizeBytes));
  return SizeCounterText(static_cast<int64_t>(selected.size()), sum, words);
}

std::string SizeCounterText(int64_t selected, uint64_t size_sum, const TableWords& words) {
  std::string caption = Caption(words, "vCap0620");
  // The count decides, not the sum, so a selection of empty files still shows "0 Bytes".
  if (selected == 0) return caption;
  // A sum of 2^63 or more turns negative here and is shown as "0 Bytes" too.
  auto total = static_cast<int64_t>(size_sum);
  return caption + (total < 1 ? std::string("0 Bytes") : words.Size(total));
}

IndexPanelCaptions PanelCaptionsOf(const IndexProgress& p, const TableWords& words) {
  IndexPanelCaptions c;
  c.indexed = Caption(words, "vCap1200") + words.Count(p.items);
  c.item = Caption(words, "vCap1210") + p.current_item;
  // The cap comes before the narrowing: beyond 2147483647 ms, about 24.8 days, the time stands
  // still instead of turning negative.
  c.time = Caption(words, "vCap1220") +
           FormatDuration(static_cast<int32_t>(std::min<int64_t>(p.elapsed_ms, INT32_MAX)));
  c.database = Caption(words, "vCap1230") + p.database_title;
  return c;
}

}  // namespace quelstor
