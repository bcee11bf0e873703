// qel.ini, the settings file in the program folder: the font, the language file, the main window's
// state, size and position, the widths and display positions of the columns of three grids, the check
// marks of the two database grids, the two "On" boxes, the search-as-you-type switch and the switch of
// the results bar. Read once at start-up, written once at close.
//
// Layout: UTF-8, CR LF after every line, comment lines starting with ";" and value lines made of an
// 8-digit key, one character (":" when written, not inspected when read) and the value:
//
//   00000040:994
//
// The writer produces a fixed sequence of 71 lines (70 when the window was closed in full-screen
// state, which writes no state line); the last four (keys 00001100 and 00001200) came after the
// others: a file without them keeps search-as-you-type off and the results bar shown. The reader takes any lines in any order and applies each known
// key at once, in file order, so a key given twice takes effect twice and the last one stays.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quelstor {

inline constexpr std::string_view kSettingsFileName = "qel.ini";

enum class WindowStateWord { kNormal, kMaximized, kMinimized, kFullScreen };

// The grids whose columns the file keeps, and the data indexes of the columns it keeps for each
// (the key of a column follows its place in these lists).
enum class SettingsGrid { kSelectFiles, kSearchDb, kIndexDb };
inline constexpr std::array<int, 6> kSelectFilesSettingsColumns = {1, 2, 3, 4, 5, 6};
inline constexpr std::array<int, 3> kSearchDbSettingsColumns = {1, 2, 3};
inline constexpr std::array<int, 10> kIndexDbSettingsColumns = {2, 3, 4, 5, 6, 7, 8, 9, 10, 20};

// Everything the writer puts into the file.
struct SettingsFile {
  std::string CurrentFontName;
  std::string CurrentLanguage = "Default";
  std::string CurrentFontSize = "11";
  WindowStateWord state = WindowStateWord::kNormal;
  int width = 994, height = 620, top = 0, left = 0;
  std::array<int, 6> select_files_widths{}, select_files_positions{};
  std::array<int, 3> search_db_widths{}, search_db_positions{};
  std::array<int, 10> index_db_widths{}, index_db_positions{};
  std::string search_db_checks;     // one "t" or "f" per row of VSTSearchDB, in row order
  std::string index_db_checks;      // the same for VSTIndexDB
  bool preview = false;             // CheckBoxPreview
  bool tree_view = false;           // CheckBoxTreeView
  bool search_as_you_type = false;  // Setup's "Search as you type"
  bool results_bar = true;          // the bar of buttons above the results list (a Setup switch)
};

// The whole file, CR LF after every line, no byte-order mark.
std::string FormatSettingsFile(const SettingsFile& s);

// What reading a file does, one call per known key in file order. The reader does the parsing and
// the stop on a bad number; the receiver does the effect (the window in the program, a recorder in
// the tests).
class SettingsTarget {
 public:
  virtual ~SettingsTarget() = default;
  virtual void FontName(const std::string& name) = 0;
  // Applies the language file of that name when it exists; otherwise nothing changes.
  virtual void Language(const std::string& name) = 0;
  // The size text is kept before it is converted: a bad number still becomes the setting.
  virtual void FontSizeText(const std::string& text) = 0;
  virtual void FontSize(int points) = 0;
  virtual void State(WindowStateWord state) = 0;
  virtual void Width(int value) = 0;
  virtual void Height(int value) = 0;
  virtual void Top(int value) = 0;
  virtual void Left(int value) = 0;
  virtual void ColumnWidth(SettingsGrid grid, int column, int width) = 0;
  virtual void ColumnPosition(SettingsGrid grid, int column, int position) = 0;
  // The k-th letter is the k-th row's mark: "t" checked, "f" unchecked, anything else unchanged.
  virtual void Checks(SettingsGrid grid, std::string_view letters) = 0;
  virtual void Preview(bool on) = 0;
  virtual void TreeView(bool on) = 0;
  virtual void SearchAsYouType(bool /*on*/) {}
  virtual void ResultsBar(bool /*on*/) {}
};

// Applies the lines of `content` to `target`. A number key whose value is not a decimal integer stops
// the reading at that line: the lines before it stay applied and the error's message is the text the
// user is shown (the value in double quotes followed by " is an invalid integer").
Status ReadSettings(std::string_view content, SettingsTarget& target);

// The message of a value that should have been a decimal integer.
std::string InvalidIntegerMessage(std::string_view value);

}  // namespace quelstor
