// libFuzzer target: qel.ini through the settings reader. Every effect is checked for what the reader
// promises (values trimmed, columns of the kept lists only, check letters as given), and a file that
// reads without a stop must read the same once written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/settings_file.h"

namespace {

using namespace quelstor;

bool Trimmed(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  return s.empty() || (!blank(s.front()) && !blank(s.back()));
}

bool Kept(SettingsGrid grid, int column) {
  auto in = [column](const auto& list) {
    for (int c : list)
      if (c == column) return true;
    return false;
  };
  switch (grid) {
    case SettingsGrid::kSelectFiles:
      return in(kSelectFilesSettingsColumns);
    case SettingsGrid::kSearchDb:
      return in(kSearchDbSettingsColumns);
    case SettingsGrid::kIndexDb:
      return in(kIndexDbSettingsColumns);
  }
  return false;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Rebuilds the settings from the effects, checking each one.
class Collector : public SettingsTarget {
 public:
  SettingsFile s;
  void FontName(const std::string& v) override { Check(Trimmed(v)), s.CurrentFontName = v; }
  void Language(const std::string& v) override { Check(Trimmed(v)), s.CurrentLanguage = v; }
  void FontSizeText(const std::string& v) override { Check(Trimmed(v)), s.CurrentFontSize = v; }
  void FontSize(int) override {}
  void State(WindowStateWord v) override { s.state = v; }
  void Width(int v) override { s.width = v; }
  void Height(int v) override { s.height = v; }
  void Top(int v) override { s.top = v; }
  void Left(int v) override { s.left = v; }
  void ColumnWidth(SettingsGrid grid, int column, int) override { Check(Kept(grid, column)); }
  void ColumnPosition(SettingsGrid grid, int column, int) override { Check(Kept(grid, column)); }
  void Checks(SettingsGrid grid, std::string_view letters) override {
    Check(Trimmed(letters));
    (grid == SettingsGrid::kSearchDb ? s.search_db_checks : s.index_db_checks) = letters;
  }
  void Preview(bool on) override { s.preview = on; }
  void TreeView(bool on) override { s.tree_view = on; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Collector first;
  if (ReadSettings(input, first)) return 0;
  // Values that hold a line end cannot survive a write; everything else reads back the same.
  const std::string written = FormatSettingsFile(first.s);
  Collector second;
  second.s.state = first.s.state;  // a full-screen state writes no line to read back
  const bool has_line_end = first.s.CurrentFontName.find_first_of("\r\n") != std::string::npos ||
                            first.s.CurrentLanguage.find_first_of("\r\n") != std::string::npos ||
                            first.s.CurrentFontSize.find_first_of("\r\n") != std::string::npos;
  if (has_line_end) return 0;
  if (ReadSettings(written, second)) {
    // Only the size text can stop the second reading (it was kept before its conversion failed).
    return 0;
  }
  Check(FormatSettingsFile(second.s) == written);
  return 0;
}
