// qel.ini: the writer's 71 lines to the byte, the reader's trimming and key rules, and the stop at a
// value that should be a number.
#include "shell/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelstor {
namespace {

// Records every effect as a line of text and rebuilds the settings it was given.
class Recorder : public SettingsTarget {
 public:
  // Effects in the order the reader called them, so a comparison shows both what was applied and
  // where reading stopped.
  std::vector<std::string> log;
  // Starts with the defaults of SettingsFile, so a setting the reader passes over keeps its
  // default here. Formatting this after a read is how the round trip is checked.
  SettingsFile s;

  void FontName(const std::string& name) override { Note("FontName " + name), s.CurrentFontName = name; }
  void Language(const std::string& name) override { Note("Language " + name), s.CurrentLanguage = name; }
  // The size reaches the target twice, first as text and then as a number. The text is kept
  // because that is the form FormatSettingsFile writes.
  void FontSizeText(const std::string& text) override {
    Note("FontSizeText " + text), s.CurrentFontSize = text;
  }
  // Logged without being stored, since s already holds the size as text. Its absence from a log
  // shows that the conversion failed after FontSizeText was called.
  void FontSize(int points) override { Note("FontSize " + std::to_string(points)); }
  // The log shows the enumerator's number, so wsFullScreen appears as "State 3".
  void State(WindowStateWord state) override { Note("State " + std::to_string(int(state))), s.state = state; }
  void Width(int v) override { Note("Width " + std::to_string(v)), s.width = v; }
  void Height(int v) override { Note("Height " + std::to_string(v)), s.height = v; }
  void Top(int v) override { Note("Top " + std::to_string(v)), s.top = v; }
  void Left(int v) override { Note("Left " + std::to_string(v)), s.left = v; }
  // The column is the grid's own column number, not a place in the list: key 00000590 arrives as
  // column 20 of grid 2. The note is taken before Slot looks the column up, so an unknown column
  // is still logged before the throw.
  void ColumnWidth(SettingsGrid grid, int column, int width) override {
    Note("ColumnWidth " + std::to_string(int(grid)) + " " + std::to_string(column) + " " +
         std::to_string(width));
    Slot(grid, column, false) = width;
  }
  void ColumnPosition(SettingsGrid grid, int column, int position) override {
    Note("ColumnPosition " + std::to_string(int(grid)) + " " + std::to_string(column) + " " +
         std::to_string(position));
    Slot(grid, column, true) = position;
  }
  // An empty string is a legal value and is logged as "Checks 2 " with its trailing space. A grid
  // other than kSearchDb is stored as the index grid's checks.
  void Checks(SettingsGrid grid, std::string_view letters) override {
    Note("Checks " + std::to_string(int(grid)) + " " + std::string(letters));
    (grid == SettingsGrid::kSearchDb ? s.search_db_checks : s.index_db_checks) = letters;
  }
  void Preview(bool on) override { Note(on ? "Preview t" : "Preview f"), s.preview = on; }
  void TreeView(bool on) override { Note(on ? "TreeView t" : "TreeView f"), s.tree_view = on; }
  void SearchAsYouType(bool on) override {
    Note(on ? "SearchAsYouType t" : "SearchAsYouType f"), s.search_as_you_type = on;
  }
  void ResultsBar(bool on) override { Note(on ? "ResultsBar t" : "ResultsBar f"), s.results_bar = on; }

 private:
  void Note(std::string line) { log.push_back(std::move(line)); }
  // Gives a reference into s, so the callers assign straight through it. The column number is
  // looked up in the grid's column table, and the index found there picks the width or position:
  // column 20 of the index grid is the tenth entry, the one Sample sets to 200.
  int& Slot(SettingsGrid grid, int column, bool position) {
    // Generic because the three grids have lists of different lengths: six, three and ten. The
    // explicit int& return type matters, as plain deduction would return a copy and the assignment
    // could not reach s.
    auto find = [&](auto& columns, auto& widths, auto& positions) -> int& {
      for (size_t k = 0; k < columns.size(); ++k)
        if (columns[k] == column) return position ? positions[k] : widths[k];
      // A reference has no "not found" value, so a column number missing from the table throws,
      // which ends the test as a failure instead of writing to some other slot.
      throw std::out_of_range("column");
    };
    switch (grid) {
      case SettingsGrid::kSelectFiles:
        return find(kSelectFilesSettingsColumns, s.select_files_widths, s.select_files_positions);
      case SettingsGrid::kSearchDb:
        return find(kSearchDbSettingsColumns, s.search_db_widths, s.search_db_positions);
      case SettingsGrid::kIndexDb:
        break;
    }
    return find(kIndexDbSettingsColumns, s.index_db_widths, s.index_db_positions);
  }
};

// Widths differ from one another within a grid, and so do positions, so two swapped columns change
// the output. Language, font size, search-as-you-type and results bar differ from their defaults,
// so a value lost in the round trip shows up. The left edge is negative to cover the sign.
SettingsFile Sample() {
  SettingsFile s;
  s.CurrentFontName = "DejaVu Sans";
  s.CurrentLanguage = "Spanish.txt";
  s.CurrentFontSize = "10";
  s.state = WindowStateWord::kMaximized;
  s.width = 1200, s.height = 700, s.top = 40, s.left = -8;
  s.select_files_widths = {151, 152, 103, 104, 155, 156};
  s.select_files_positions = {2, 1, 3, 4, 6, 5};
  s.search_db_widths = {71, 122, 93};
  s.search_db_positions = {1, 3, 2};
  s.index_db_widths = {80, 150, 151, 152, 100, 101, 153, 154, 102, 200};
  s.index_db_positions = {2, 3, 4, 5, 6, 7, 8, 9, 10, 20};
  s.search_db_checks = "tft";
  s.index_db_checks = "ff";
  s.preview = false;
  s.tree_view = true;
  s.search_as_you_type = true;
  s.results_bar = false;
  return s;
}

// The last line gets its CR LF too, so the number of line feeds equals the number of lines.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out.append(l).append("\r\n");
  return out;
}

// Keys are eight digits, going up by 10 within a group, and a column's key follows its place in
// the list: the fifth results width, 155, is at 00000140. The file has 52 key lines and 19 comment
// lines, 71 in all.
TEST(SettingsFile, WriterProducesTheSixtySevenLinesToTheByte) {
  const std::string expected = Lines({";Quelstor INI",
                                      ";Font QEL",
                                      "00000000:DejaVu Sans",
                                      ";Language File",
                                      "00000010:Spanish.txt",
                                      ";Size",
                                      "00000020:10",
                                      ";Windows State wsNormal - wsMaximized - wsMinimized",
                                      "00000030:wsMaximized",
                                      ";Size Form",
                                      "00000040:1200",
                                      "00000050:700",
                                      ";Location Form",
                                      "00000060:40",
                                      "00000070:-8",
                                      ";Size Columns Results",
                                      "00000100:151",
                                      "00000110:152",
                                      "00000120:103",
                                      "00000130:104",
                                      "00000140:155",
                                      "00000150:156",
                                      ";Position Columns Results",
                                      "00000200:2",
                                      "00000210:1",
                                      "00000220:3",
                                      "00000230:4",
                                      "00000240:6",
                                      "00000250:5",
                                      ";Size Columns Select DB",
                                      "00000300:71",
                                      "00000310:122",
                                      "00000320:93",
                                      ";Position Columns Select DB",
                                      "00000400:1",
                                      "00000410:3",
                                      "00000420:2",
                                      ";Size Columns Index DB",
                                      "00000500:80",
                                      "00000510:150",
                                      "00000520:151",
                                      "00000530:152",
                                      "00000540:100",
                                      "00000550:101",
                                      "00000560:153",
                                      "00000570:154",
                                      "00000580:102",
                                      "00000590:200",
                                      ";Position Columns Index DB",
                                      "00000600:2",
                                      "00000610:3",
                                      "00000620:4",
                                      "00000630:5",
                                      "00000640:6",
                                      "00000650:7",
                                      "00000660:8",
                                      "00000670:9",
                                      "00000680:10",
                                      "00000690:20",
                                      ";Check DbSearch",
                                      "00000700:tft",
                                      ";Check DbIndex",
                                      "00000800:ff",
                                      ";Check Viewer",
                                      "00000900:f",
                                      ";Check TreeDB",
                                      "00001000:t",
                                      ";Search As You Type",
                                      "00001100:t",
                                      ";Results Bar",
                                      "00001200:f"});
  const std::string written = FormatSettingsFile(Sample());
  EXPECT_EQ(written, expected);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 71);
}

// Just the value line is dropped, 71 - 1 = 70, so the comment line that introduces the state
// stays. Reading such a file back calls no State at all, which is why the round trip test leaves
// full screen out.
TEST(SettingsFile, FullScreenWritesNoStateLine) {
  SettingsFile s = Sample();
  s.state = WindowStateWord::kFullScreen;
  const std::string written = FormatSettingsFile(s);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 70);
  EXPECT_EQ(written.find("00000030"), std::string::npos);
  // Empty grids write empty check values; the first run writes the defaults.
  SettingsFile first;
  // The line ends on both sides of the searched text pin whole lines: the key must start its line
  // and nothing may follow the value.
  EXPECT_NE(FormatSettingsFile(first).find("\r\n00000010:Default\r\n;Size\r\n00000020:11\r\n"),
            std::string::npos);
  EXPECT_NE(FormatSettingsFile(first).find("\r\n00000700:\r\n;Check DbIndex\r\n00000800:\r\n"),
            std::string::npos);
  // The switches added last: search-as-you-type off until the user turns it on, the results bar shown;
  // their lines end the file.
  const std::string defaults = FormatSettingsFile(first);
  const std::string last = ";Search As You Type\r\n00001100:f\r\n;Results Bar\r\n00001200:t\r\n";
  // Comparing the tail, not searching for it, proves that nothing is written after the results bar
  // line.
  EXPECT_EQ(defaults.substr(defaults.size() - last.size()), last);
}

// Compares text with text: Sample is written, read into a Recorder and written again from what the
// Recorder stored. A key that the writer and the reader understand differently would change the
// second text.
TEST(SettingsFile, WhatIsReadBackIsWrittenAgainByteForByte) {
  for (WindowStateWord state :
       {WindowStateWord::kNormal, WindowStateWord::kMaximized, WindowStateWord::kMinimized}) {
    SettingsFile s = Sample();
    s.state = state;
    const std::string first = FormatSettingsFile(s);
    // A fresh target for each state, so a value left by the previous pass cannot hide one the
    // reader missed.
    Recorder r;
    ASSERT_FALSE(ReadSettings(first, r).has_value());
    EXPECT_EQ(FormatSettingsFile(r.s), first);
  }
}

// The line is trimmed, its first eight characters are the key, the ninth is skipped whatever it
// is, and the rest is trimmed to give the value. So "   00000040: 800  \t" yields key 00000040 and
// value "800".
TEST(SettingsFile, LinesAndValuesAreTrimmedAndTheNinthCharacterIsNotInspected) {
  struct Case {
    const char* line;
    const char* effect;  // nullptr: no effect
  };
  // The ninth place is counted in characters, not bytes: skipping one byte of C2 A7 would leave A7
  // in front of 800 and spoil the number. Those literals are split because a hex escape takes in
  // all the hex digits that follow it. Switches accept exactly t or f, state words must match in
  // letter case, and keys past a grid's last column, such as 00000260, have no effect.
  const Case cases[] = {
      {"00000040:800", "Width 800"},
      {"   00000040: 800  \t", "Width 800"},
      {"00000040=800", "Width 800"},
      {"00000040\xC2\xA7"
       "800",
       "Width 800"},           // a two-byte character in the ninth place
      {"00000040:", nullptr},  // stops: "" is an invalid integer (checked below)
      {";00000040:800", nullptr},
      {"0000004", nullptr},
      {"", nullptr},
      {"0000040:800", nullptr},
      {"00000030:wsFullScreen", "State 3"},
      {"00000030:wsmaximized", nullptr},
      {"00000900:x", nullptr},
      {"00000900: t ", "Preview t"},
      {"00001000:f", "TreeView f"},
      {"00001100:t", "SearchAsYouType t"},
      {"00001100: f", "SearchAsYouType f"},
      {"00001100:on", nullptr},
      {"00001200:f", "ResultsBar f"},
      {"00001200: t", "ResultsBar t"},
      {"00001200:", nullptr},
      {"00000700:tft", "Checks 1 tft"},
      {"00000800:", "Checks 2 "},
      {"00000000:  Noto Sans Mono ", "FontName Noto Sans Mono"},
      {"00000010:Spanish.txt", "Language Spanish.txt"},
      {"00000000:\xB2"
       "aVu",
       "FontName \xB2"
       "aVu"},  // a stray continuation byte is a character of its own
      {"00000590:210", "ColumnWidth 2 20 210"},
      {"00000690:99", "ColumnPosition 2 20 99"},
      {"00000250:-3", "ColumnPosition 0 6 -3"},
      {"00000260:1", nullptr},
      {"00000330:1", nullptr},
      {"00000430:1", nullptr},
  };
  for (const Case& c : cases) {
    // The status is dropped on purpose, since the case with an empty width ends in an error. What
    // counts here is the log, which must be empty for a case without an effect.
    Recorder r;
    (void)ReadSettings(std::string(c.line) + "\r\n", r);
    const std::vector<std::string> expected =
        c.effect ? std::vector<std::string>{c.effect} : std::vector<std::string>{};
    EXPECT_EQ(r.log, expected) << "line: " << c.line;
  }
}

TEST(SettingsFile, KeysTakeEffectInFileOrderAndRepeatsApplyEachTime) {
  Recorder r;
  // Mixes the line ends LF, lone CR and CR LF, after a byte order mark, and leaves the last line
  // without one. If a lone CR did not end a line, the language name would swallow the checks line.
  // Width is applied twice, so 900 is what remains.
  const std::string text =
      "\xEF\xBB\xBF;comment\n00000010:Spanish.txt\r00000700:tf\r\n00000040:800\n00000040:900";
  ASSERT_FALSE(ReadSettings(text, r).has_value());
  EXPECT_EQ(r.log,
            (std::vector<std::string>{"Language Spanish.txt", "Checks 1 tf", "Width 800", "Width 900"}));
}

// Each bad line stands between a good width and a good top edge. "Width 800" in the log shows that
// earlier effects stay in place, and the missing "Top 10" shows that nothing after the bad line is
// read.
TEST(SettingsFile, AValueThatIsNoIntegerStopsTheReadingAtItsLine) {
  struct Case {
    const char* bad_line;
    const char* message;
    std::vector<std::string> log;
  };
  // Fractions, hex notation and numbers beyond a 32-bit int (99999999999 is above 2147483647) all
  // count as no integer. The message quotes the trimmed value, so " 0x10 " is reported as "0x10".
  const Case cases[] = {
      {"00000050:abc", "\"abc\" is an invalid integer", {"Width 800"}},
      {"00000050:12.5", "\"12.5\" is an invalid integer", {"Width 800"}},
      {"00000050:99999999999", "\"99999999999\" is an invalid integer", {"Width 800"}},
      {"00000120: 0x10 ", "\"0x10\" is an invalid integer", {"Width 800"}},
      // The size text is taken before it is converted, so the bad text is what gets written back.
      {"00000020:big", "\"big\" is an invalid integer", {"Width 800", "FontSizeText big"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    const Status st = ReadSettings(std::string("00000040:800\r\n") + c.bad_line + "\r\n00000060:10\r\n", r);
    // A Status that holds a value is an error. This must be an ASSERT, because the next line reads
    // the message through it and an empty one has none.
    ASSERT_TRUE(st.has_value()) << c.bad_line;
    EXPECT_EQ(st->message, c.message);
    EXPECT_EQ(r.log, c.log) << c.bad_line;
  }
}

}  // namespace
}  // namespace quelstor
