#include "search/results_list.h"

#include <algorithm>
#include <numeric>

#include "core/database_entry.h"
#include "core/text_compare.h"
#include "core/text_util.h"
#include "search/search_expression.h"
#include "shell/ui_text.h"

namespace quelstor {

namespace {

int CompareNumbers(std::string_view a, std::string_view b) {
  int64_t x = ParseInt64(a), y = ParseInt64(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

std::string ExtensionOf(std::string_view name, char type, const UiText& texts) {
  if (type == 'f' || type == 'F') return " " + texts.Text("vCap4070");
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

TFoundFile MakeFoundFile(std::string_view name, std::string_view folder, char type, std::string_view size,
                         std::string_view modified, std::string_view database, const UiText& texts,
                         const DisplayFormat& fmt) {
  TFoundFile f;
  f.Name = name;
  f.Folder = folder;
  f.Extension = ExtensionOf(name, type, texts);
  f.SizeText = size == "0" ? std::string("0 Bytes") : FormatSize(ParseInt64(size), fmt);
  f.ModifiedText = FormatDateTime(ParseInt64(modified), fmt);
  f.Database = database;
  f.SizeBytes = size;
  f.ExtensionKey = TrimSpace(f.Extension).empty() ? std::string(kNoExtensionKey) : f.Extension;
  f.TypeFile = std::string(1, type);
  f.ModifiedSeconds = modified;
  return f;
}

int CompareFoundFiles(const TFoundFile& a, const TFoundFile& b, int column) {
  switch (column) {
    case 1:
      return CompareTextA(a.Name, b.Name);
    case 2:
      return CompareTextA(a.Folder, b.Folder);
    case 3:
      return CompareTextA(a.ExtensionKey, b.ExtensionKey);
    case 4:
      return CompareNumbers(a.SizeBytes, b.SizeBytes);
    case 5:
      return CompareNumbers(a.ModifiedSeconds, b.ModifiedSeconds);
    case 6:
      return CompareTextA(a.Database, b.Database);
    default:
      return 0;
  }
}

namespace {

// Sort keys made once per row, so the sort compares numbers held side by side instead of reaching
// into a million scattered rows. Text columns: the first 16 bytes folded as CompareTextA folds them,
// packed big-endian and padded with zero bytes; unequal keys order two rows exactly as CompareTextA
// would (a shorter text's padding sorts before any byte), equal keys leave the decision to it. Number
// columns: the value CompareFoundFiles compares. Two words per row, as names often share their first
// eight bytes ("IMG_2019...", "file-...").
struct SortKey {
  uint64_t high = 0, low = 0;
  auto operator<=>(const SortKey&) const = default;
};

uint64_t TextPrefixWord(const std::string& text, size_t from) {
  uint64_t word = 0;
  for (size_t i = from; i < from + 8; ++i) {
    unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    word = (word << 8) | c;
  }
  return word;
}

const std::string& SortTextOf(const TFoundFile& f, int column) {
  return column == 3 ? f.ExtensionKey : f.Field(column);
}

}  // namespace

std::vector<size_t> FoundFilesOrder(const std::vector<TFoundFile>& rows, int column, bool descending) {
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), size_t{0});
  if (column < 1 || column > 6 || rows.size() < 2) return order;  // other columns leave rows level
  const bool number = column == 4 || column == 5;
  std::vector<SortKey> keys(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TFoundFile& f = rows[i];
    if (number) {
      // Flipped to an unsigned order that keeps negative values first.
      keys[i].high = static_cast<uint64_t>(ParseInt64(column == 4 ? f.SizeBytes : f.ModifiedSeconds)) ^
                     (uint64_t{1} << 63);
    } else {
      const std::string& text = SortTextOf(f, column);
      keys[i] = {TextPrefixWord(text, 0), TextPrefixWord(text, 8)};
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int c = keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0;
    if (c == 0 && !number) c = CompareFoundFiles(rows[a], rows[b], column);
    return descending ? c > 0 : c < 0;
  });
  return order;
}

void ApplyFoundFilesOrder(std::vector<TFoundFile>& rows, std::vector<size_t> order) {
  constexpr size_t kDone = static_cast<size_t>(-1);
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == kDone || order[start] == start) continue;
    TFoundFile held = std::move(rows[start]);
    size_t at = start;
    for (;;) {
      const size_t from = order[at];
      order[at] = kDone;
      if (from == start) break;
      rows[at] = std::move(rows[from]);
      at = from;
    }
    rows[at] = std::move(held);
  }
}

void SortFoundFiles(std::vector<TFoundFile>& rows, int column, bool descending) {
  ApplyFoundFilesOrder(rows, FoundFilesOrder(rows, column, descending));
}

bool FoundHeaderClick(FoundSortState& state, int column, bool left_button) {
  if (!left_button || column < 1) return false;
  if (state.column == column) {
    state.descending = !state.descending;
  } else {
    state.column = column;
    state.descending = false;
  }
  return true;
}

std::string FoundCounterText(int64_t found, const UiText& texts, const DisplayFormat& fmt) {
  return texts.Text("vCap0600") + FormatCount(found, fmt);
}

std::string TimeCounterText(int32_t milliseconds, const UiText& texts) {
  return texts.Text("vCap0630") + FormatDuration(milliseconds);
}

std::string SelectedCounterText(int64_t selected, const UiText& texts, const DisplayFormat& fmt) {
  return texts.Text("vCap0610") + FormatCount(selected, fmt);
}

std::string SizeCounterText(const std::vector<const TFoundFile*>& selected, const UiText& texts,
                            const DisplayFormat& fmt) {
  const std::string& caption = texts.Text("vCap0620");
  if (selected.empty()) return caption;
  uint64_t sum = 0;  // wraps like the 64-bit sum it stands for, without undefined behaviour
  for (const TFoundFile* f : selected) sum += static_cast<uint64_t>(ParseInt64(f->SizeBytes));
  auto total = static_cast<int64_t>(sum);
  return caption + (total < 1 ? std::string("0 Bytes") : FormatSize(total, fmt));
}

}  // namespace quelstor
