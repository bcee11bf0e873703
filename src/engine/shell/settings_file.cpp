/*
 * Settings travel between a struct, a text of numbered lines and a receiver. The writer puts out
 * every group in a fixed order, and the reader cuts each line into key and value, parses the value
 * and calls the target straight away. Column keys are computed on both sides from a group's first
 * number plus ten per entry, so the writer's start numbers and the reader's group table must stay
 * in step. Nothing is rolled back when a bad number ends the reading.
 */
#include "shell/settings_file.h"

#include <limits>
#include <optional>

#include "core/database_entry.h"
#include "shell/text_lines.h"

namespace quelstor {

namespace {

constexpr std::string_view kCrLf = "\r\n";

void Line(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kCrLf);
}

void Value(std::string& out, std::string_view key, std::string_view value) {
  out.append(key);
  out.push_back(':');
  Line(out, value);
}

// "00000100", "00000110", ...: the key of the k-th entry of a group that starts at `first`.
std::string GroupKey(int first, size_t k) {
  std::string key = std::to_string(first + static_cast<int>(k) * 10);
  return std::string(8 - key.size(), '0') + key;
}

// Values must stand in the order of the grid's settings column list, since only the place in the
// array goes into the key. Groups start 100 apart, which leaves room for ten entries; the index
// grid uses all ten (500 to 590).
template <size_t N>
void Numbers(std::string& out, int first, const std::array<int, N>& values) {
  for (size_t k = 0; k < N; ++k) Value(out, GroupKey(first, k), std::to_string(values[k]));
}

std::string_view StateWord(WindowStateWord s) {
  switch (s) {
    case WindowStateWord::kMaximized:
      return "wsMaximized";
    case WindowStateWord::kMinimized:
      return "wsMinimized";
    case WindowStateWord::kFullScreen:
      return "wsFullScreen";
    // Listing this case without a default lets a compiler that checks enum switches point out a
    // state added later.
    case WindowStateWord::kNormal:
      break;
  }
  return "wsNormal";
}

// The range is checked while the number is still 64 bits wide, so 2147483648 gives nullopt instead
// of a wrapped value.
std::optional<int> ParseInt(std::string_view value) {
  int64_t n = 0;
  if (!TryParseInt64(value, n) || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(n);
}

// A key of a group of ten-step keys: the grid and the index into its settings column list.
struct ColumnKey {
  SettingsGrid grid;
  // True for a display position, false for a width.
  bool position;
  // The data index read from the list, not the place in it: key 500 gives column 2.
  int column;
};

// Key 690 passes over the earlier groups because its step lies beyond their counts; in group 600
// the step is 90, entry 9, which is column 20. A key between the tens, such as 105, belongs to no
// group.
std::optional<ColumnKey> FindColumnKey(int key) {
  struct Group {
    int first;
    SettingsGrid grid;
    bool position;
    const int* columns;
    size_t count;
  };
  static const Group kGroups[] = {
      {100, SettingsGrid::kSelectFiles, false, kSelectFilesSettingsColumns.data(),
       kSelectFilesSettingsColumns.size()},
      {200, SettingsGrid::kSelectFiles, true, kSelectFilesSettingsColumns.data(),
       kSelectFilesSettingsColumns.size()},
      {300, SettingsGrid::kSearchDb, false, kSearchDbSettingsColumns.data(), kSearchDbSettingsColumns.size()},
      {400, SettingsGrid::kSearchDb, true, kSearchDbSettingsColumns.data(), kSearchDbSettingsColumns.size()},
      {500, SettingsGrid::kIndexDb, false, kIndexDbSettingsColumns.data(), kIndexDbSettingsColumns.size()},
      {600, SettingsGrid::kIndexDb, true, kIndexDbSettingsColumns.data(), kIndexDbSettingsColumns.size()},
  };
  for (const Group& g : kGroups) {
    const int step = key - g.first;
    if (step < 0 || step % 10 != 0 || static_cast<size_t>(step / 10) >= g.count) continue;
    return ColumnKey{g.grid, g.position, g.columns[step / 10]};
  }
  return std::nullopt;
}

// True for an empty text as well, so the caller checks the length itself.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string InvalidIntegerMessage(std::string_view value) {
  std::string m = "\"";
  m.append(value);
  m.append("\" is an invalid integer");
  return m;
}

// Headings start with ";", so the reader never takes them for keys. The order of the lines matters
// to the file's layout only, as the reader finds values by key.
std::string FormatSettingsFile(const SettingsFile& s) {
  std::string out;
  Line(out, ";Quelstor INI");
  Line(out, ";Font QEL");
  Value(out, "00000000", s.CurrentFontName);
  Line(out, ";Language File");
  Value(out, "00000010", s.CurrentLanguage);
  Line(out, ";Size");
  Value(out, "00000020", s.CurrentFontSize);
  Line(out, ";Windows State wsNormal - wsMaximized - wsMinimized");
  // The heading above is written even when the state line is left out. A file without that line
  // causes no State call when it is read.
  if (s.state != WindowStateWord::kFullScreen) Value(out, "00000030", StateWord(s.state));
  Line(out, ";Size Form");
  Value(out, "00000040", std::to_string(s.width));
  Value(out, "00000050", std::to_string(s.height));
  Line(out, ";Location Form");
  Value(out, "00000060", std::to_string(s.top));
  Value(out, "00000070", std::to_string(s.left));
  Line(out, ";Size Columns Results");
  Numbers(out, 100, s.select_files_widths);
  Line(out, ";Position Columns Results");
  Numbers(out, 200, s.select_files_positions);
  Line(out, ";Size Columns Select DB");
  Numbers(out, 300, s.search_db_widths);
  Line(out, ";Position Columns Select DB");
  Numbers(out, 400, s.search_db_positions);
  Line(out, ";Size Columns Index DB");
  Numbers(out, 500, s.index_db_widths);
  Line(out, ";Position Columns Index DB");
  Numbers(out, 600, s.index_db_positions);
  Line(out, ";Check DbSearch");
  Value(out, "00000700", s.search_db_checks);
  Line(out, ";Check DbIndex");
  Value(out, "00000800", s.index_db_checks);
  Line(out, ";Check Viewer");
  Value(out, "00000900", s.preview ? "t" : "f");
  Line(out, ";Check TreeDB");
  Value(out, "00001000", s.tree_view ? "t" : "f");
  Line(out, ";Search As You Type");
  Value(out, "00001100", s.search_as_you_type ? "t" : "f");
  Line(out, ";Results Bar");
  Value(out, "00001200", s.results_bar ? "t" : "f");
  return out;
}

Status ReadSettings(std::string_view content, SettingsTarget& target) {
  for (std::string_view raw : SplitTextLines(content)) {
    const std::string_view line = TrimSpaceAndControl(raw);
    const size_t key_end = Utf8Offset(line, 8);
    const std::string_view key = line.substr(0, key_end);
    // Every key is eight digits; comments, short lines and anything else are no key.
    if (key.size() != 8 || !AllDigits(key)) continue;
    // Character 9 is skipped whatever it is: "00000040:994" gives key 40 and value "994".
    const std::string value(TrimSpaceAndControl(line.substr(Utf8Offset(line, 9))));
    // Eight digits make at most 99999999, which fits an int, so stoi cannot throw here. It reads
    // in base ten despite the leading zeros: "00000010" is 10.
    const int number_key = std::stoi(std::string(key));

    // Parsing waits until a case asks for it, so a font name or a row of check marks is never
    // rejected as a bad number.
    auto integer = [&]() -> std::optional<int> { return ParseInt(value); };
    switch (number_key) {
      case 0:
        target.FontName(value);
        continue;
      case 10:
        target.Language(value);
        continue;
      case 20: {
        target.FontSizeText(value);
        const auto n = integer();
        if (!n) return Error{InvalidIntegerMessage(value)};
        target.FontSize(*n);
        continue;
      }
      case 30:
        // The words are compared with exact letter case. Any other word leaves the state alone and
        // does not stop the reading.
        if (value == "wsMaximized")
          target.State(WindowStateWord::kMaximized);
        else if (value == "wsMinimized")
          target.State(WindowStateWord::kMinimized);
        else if (value == "wsNormal")
          target.State(WindowStateWord::kNormal);
        else if (value == "wsFullScreen")
          target.State(WindowStateWord::kFullScreen);
        continue;
      case 40:
      case 50:
      case 60:
      case 70: {
        const auto n = integer();
        // The target has not been called for this line yet, so a bad size or location leaves that
        // one setting as it was.
        if (!n) return Error{InvalidIntegerMessage(value)};
        if (number_key == 40) target.Width(*n);
        if (number_key == 50) target.Height(*n);
        if (number_key == 60) target.Top(*n);
        if (number_key == 70) target.Left(*n);
        continue;
      }
      case 700:
        // The letters are passed as a view of `value`, which lives only until the next line is
        // read; a target that needs them later must copy them.
        target.Checks(SettingsGrid::kSearchDb, value);
        continue;
      case 800:
        target.Checks(SettingsGrid::kIndexDb, value);
        continue;
      case 900:
      case 1000:
      case 1100:
      case 1200:
        // Anything but "t" or "f" is passed over without an error, unlike a bad number.
        if (value == "t" || value == "f") {
          if (number_key == 900)
            target.Preview(value == "t");
          else if (number_key == 1000)
            target.TreeView(value == "t");
          else if (number_key == 1100)
            target.SearchAsYouType(value == "t");
          else
            target.ResultsBar(value == "t");
        }
        continue;
      default:
        break;
    }
    // Only keys without a case of their own get here, because the other cases continue with the
    // next line. An unknown key is ignored before its value is parsed, so it cannot cause an
    // error.
    if (const auto column = FindColumnKey(number_key)) {
      const auto n = integer();
      if (!n) return Error{InvalidIntegerMessage(value)};
      if (column->position)
        target.ColumnPosition(column->grid, column->column, *n);
      else
        target.ColumnWidth(column->grid, column->column, *n);
    }
  }
  // An empty Status means that the whole content was read.
  return std::nullopt;
}

}  // namespace quelstor
