// Outside bytes on a terminal: titles, names and paths that qel writes to a terminal show their
// control bytes as escapes, while pipes, --format tsv and --print0 get the bytes as they are.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/display_format.h"
#include "shell/table_words.h"
#include "core/registry.h"
#include "indexing_support.h"
#include "qel.h"
#include "shell/ui_text.h"
#include "terminal_text.h"
#include "test_support.h"
#include "text_table.h"

namespace quelstor {
namespace {

using cli::AsTerminal;
using cli::EscapeControls;

TEST(TerminalText, ControlBytesBecomeEscapesAndEverythingElseStays) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"\x1b]0;owned\a", "\\e]0;owned\\a"},
      {"a\rb\nc\td", "a\\rb\\nc\\td"},
      {"del\x7f", "del\\x7f"},
      {std::string("nul\0soh\x01", 8), "nul\\x00soh\\x01"},
      {"\b\v\f\x1f", "\\b\\v\\f\\x1f"},
      {"back\\slash", "back\\\\slash"},  // so that "\e" always means ESC
      {"csi\xc2\x9b"
       "2J",
       "csi\\xc2\\x9b2J"},               // U+009B, a C1 control, as UTF-8
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // U+00A0 is no control
      {"caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},
      {"lone\x9b byte", "lone\x9b byte"},  // invalid UTF-8: the terminal shows it as it does
      {"cut\xc2", "cut\xc2"},
      {"\xc2\xc2\x85", "\xc2\\xc2\\x85"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.out;
}

TEST(TerminalText, OnlyATerminalGetsEscapes) {
  std::ostringstream a, b;
  EXPECT_FALSE(cli::IsTerminal(a));
  {
    AsTerminal t(a);
    EXPECT_TRUE(cli::IsTerminal(a));
    EXPECT_FALSE(cli::IsTerminal(b));
    EXPECT_EQ(cli::ForStream(a, "x\x1b"), "x\\e");
    EXPECT_EQ(cli::ForStream(b, "x\x1b"), "x\x1b");
  }
  EXPECT_FALSE(cli::IsTerminal(a));
}

// qel in-process with its stdout and stderr counted as terminals or not.
struct QelOut {
  int rc;
  std::string out, err;
};
QelOut Qel(const std::string& home, std::vector<std::string> args, bool terminal) {
  std::ostringstream out, err;
  std::optional<AsTerminal> out_tty, err_tty;
  if (terminal) out_tty.emplace(out), err_tty.emplace(err);
  args.insert(args.begin(), {"--home", home});
  const int rc = cli::QelMain(args, "/nonexistent/", out, err, terminal);
  return {rc, out.str(), err.str()};
}

// Control bytes other than line ends, field tabs and qel's own progress line ("\r\e[K" then the line).
bool HasRawControl(std::string s) {
  for (size_t at; (at = s.find("\r\x1b[K")) != std::string::npos;) s.erase(at, 4);
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7f) return true;
    if (b == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9f)
      return true;
  }
  return false;
}

TEST(QelOnATerminal, TitlesNamesAndPathsAreEscapedThereAndNowhereElse) {
  testing::TempDir tree, home, other;
  const std::string root = tree.folder() + "files";
  // Every kind of control byte a file name can carry (CR and LF become "?" in the index anyway).
  const std::vector<std::string> names = {"esc\x1b[31mred",
                                          "bel\a",
                                          "tab\tname",
                                          "del\x7f",
                                          "c1\xc2\x9b"
                                          "2J",
                                          "back\\slash",
                                          "caf\xc3\xa9",
                                          "bad\x9b"
                                          "byte"};
  std::vector<std::string> lines;
  for (const auto& n : names) lines.push_back(n + ".zz");
  testing::MakeTree(root, lines);
  std::string title = "T\x1b]0;pwned\a\x7f\xc2\x85";

  // qel new refuses such a title; an imported registry or an older program may hold one all the same.
  ASSERT_EQ(Qel(home.folder(), {"new", "--title", "T", "--include", root}, false).rc, 0);
  {
    UiText texts;
    auto load = ReadDataBases(home.folder() + "databases/", TableWords(texts));
    ASSERT_TRUE(load && load->rows.size() == 1u);
    load->rows[0].NameDatabase = title;
    ASSERT_FALSE(WriteDataBases(home.folder() + "databases/", load->rows));
    load = ReadDataBases(home.folder() + "databases/", TableWords(texts));
    ASSERT_TRUE(load && load->rows.size() == 1u);
    title = load->rows[0].NameDatabase;  // as the registry keeps it
  }
  ASSERT_TRUE(HasRawControl(title)) << "the registry kept no control byte of the title";
  const std::string shown = EscapeControls(title);

  QelOut index_tty = Qel(home.folder(), {"index"}, true);
  ASSERT_EQ(index_tty.rc, 0) << index_tty.err;
  EXPECT_EQ(index_tty.out.substr(0, index_tty.out.find('\t')), shown);
  EXPECT_FALSE(HasRawControl(index_tty.out + index_tty.err))
      << ::testing::PrintToString(index_tty.out + index_tty.err);
  QelOut index_pipe = Qel(home.folder(), {"index"}, false);
  EXPECT_EQ(index_pipe.out.substr(0, index_pipe.out.find('\t')), cli::TsvEscape(title));

  // Search: on a terminal, each path escaped; to a pipe, with tsv or with --print0, the stored bytes.
  QelOut tty = Qel(home.folder(), {"search", "*.zz"}, true);
  QelOut pipe = Qel(home.folder(), {"search", "*.zz"}, false);
  ASSERT_EQ(tty.rc, 0) << tty.err;
  ASSERT_EQ(pipe.rc, 0) << pipe.err;
  std::string escaped;
  for (size_t pos = 0; pos < pipe.out.size();) {
    const size_t end = pipe.out.find('\n', pos);
    escaped += EscapeControls(pipe.out.substr(pos, end - pos)) + "\n";
    pos = end + 1;
  }
  EXPECT_EQ(tty.out, escaped);
  EXPECT_FALSE(HasRawControl(tty.out)) << tty.out;
  for (const auto& n : names) {
    EXPECT_NE(pipe.out.find(root + "/" + n + ".zz\n"), std::string::npos) << n;
    EXPECT_NE(tty.out.find(EscapeControls(root + "/" + n + ".zz") + "\n"), std::string::npos) << n;
  }
  EXPECT_NE(tty.out.find("/esc\\e[31mred.zz\n"), std::string::npos);
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{"--format", "tsv"}, std::vector<std::string>{"--print0"}}) {
    std::vector<std::string> args{"search"};
    args.insert(args.end(), format.begin(), format.end());
    args.push_back("*.zz");
    QelOut t = Qel(home.folder(), args, true);
    QelOut p = Qel(home.folder(), args, false);
    EXPECT_EQ(t.rc, 0) << t.err;
    EXPECT_EQ(t.out, p.out) << format[0];
    EXPECT_NE(t.out.find("esc\x1b[31mred.zz"), std::string::npos) << format[0];
  }

  // The registry table escapes on a terminal; tsv keeps the title's bytes, as TsvEscape writes them.
  QelOut list_tty = Qel(home.folder(), {"list"}, true);
  EXPECT_NE(list_tty.out.find(shown), std::string::npos) << list_tty.out;
  EXPECT_FALSE(HasRawControl(list_tty.out)) << list_tty.out;
  EXPECT_EQ(Qel(home.folder(), {"list", "--format", "tsv"}, true).out,
            Qel(home.folder(), {"list", "--format", "tsv"}, false).out);
  EXPECT_NE(Qel(home.folder(), {"list"}, false).out.find(title), std::string::npos);

  // Export and import: the log and the added title, escaped on a terminal, raw to a pipe.
  const std::string archive = tree.folder() + "a.exp";
  QelOut exported = Qel(home.folder(), {"export", "--all", archive}, true);
  ASSERT_EQ(exported.rc, 0) << exported.err;
  EXPECT_FALSE(HasRawControl(exported.err)) << exported.err;
  QelOut imported = Qel(other.folder(), {"import", archive}, true);
  ASSERT_EQ(imported.rc, 0) << imported.err;
  EXPECT_NE(imported.out.find("\t" + shown + "\n"), std::string::npos) << imported.out;
  EXPECT_FALSE(HasRawControl(imported.out + imported.err)) << imported.out << imported.err;
  QelOut imported_pipe = Qel(other.folder(), {"import", archive}, false);
  ASSERT_EQ(imported_pipe.rc, 0) << imported_pipe.err;
  EXPECT_NE(imported_pipe.out.find("\t" + title + "\n"), std::string::npos) << imported_pipe.out;

  // An unknown or ambiguous NAME repeats the title it was given.
  QelOut ambiguous = Qel(other.folder(), {"delete", title}, true);
  EXPECT_EQ(ambiguous.rc, 2);
  EXPECT_FALSE(HasRawControl(ambiguous.err)) << ambiguous.err;
}

}  // namespace
}  // namespace quelstor
