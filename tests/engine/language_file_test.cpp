// Language files: the line rule (key, two separators, text, closing character), files applied over
// each other, the shipped files, the folders they are found in, and status words re-worded.
#include "shell/language_file.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/registry.h"
#include "shell/table_words.h"
#include "shell/text_lines.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

TEST(LanguageFile, LineGivesKeyAndTextBetweenSeparatorsAndClosingCharacter) {
  struct Case {
    const char* line;
    const char* key;  // nullptr: no key at all
    const char* text;
  };
  const Case cases[] = {
      {"vCap0010=\"Buscar\"", "vCap0010", "Buscar"},
      {"vCap0010=\"Buscar", "vCap0010", "Busca"},  // no closing character: the last one is lost
      {"vCap0010", "vCap0010", ""},                // a key alone sets the empty text
      {"vCap0010=\"\"", "vCap0010", ""},
      {"vCap0010=\"A", "vCap0010", ""},     // 11 characters: the A is the closing one
      {"vCap0010=\"A\"", "vCap0010", "A"},  // 12
      {"  vCap0010=\"  Buscar  \" \r", "vCap0010", "Buscar"},
      {"vCap0010\xC2\xBB\xC2\xAB"
       "Búsqueda\xC2\xBB",
       "vCap0010", "Búsqueda"},  // two-byte separators
      {"vCap0010=\"Índice\"", "vCap0010", "Índice"},
      {"vCap001", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto line = SplitLanguageLine(c.line);
    if (!c.key) {
      EXPECT_FALSE(line.has_value()) << c.line;
      continue;
    }
    ASSERT_TRUE(line.has_value()) << c.line;
    EXPECT_EQ(line->key, c.key) << c.line;
    EXPECT_EQ(line->text, c.text) << c.line;
  }
}

TEST(LanguageFile, AFileChangesOnlyItsKeysAndTheLastOccurrenceWins) {
  UiText texts;
  EXPECT_EQ(ApplyLanguageText("vCap0010=\"Buscar\"\r\n", texts), 1);
  EXPECT_EQ(texts.Text("vCap0010"), "Buscar");
  EXPECT_EQ(texts.Text("vCap0020"), "Index Menu");

  const std::string second =
      "\xEF\xBB\xBF; a comment "
      "line\rvCap0020=\"Índice\"\nvXyz0000=\"unknown\"\r\nvCap0020=\"Menú\"\nvcap0030=\"x\"";
  EXPECT_EQ(ApplyLanguageText(second, texts), 2);
  EXPECT_EQ(texts.Text("vCap0020"), "Menú");
  EXPECT_EQ(texts.Text("vCap0030"), "Help");  // keys compare case-sensitively
  // Not reset between files: the first file's text stays where the second is silent.
  EXPECT_EQ(texts.Text("vCap0010"), "Buscar");

  EXPECT_EQ(ApplyLanguageText("vCap0040\r\n", texts), 1);
  EXPECT_EQ(texts.Text("vCap0040"), "");
}

// Every shipped file sets each of the table's keys exactly once, with a text.
TEST(LanguageFile, ShippedFilesSetEveryKeyExactlyOnce) {
  std::set<std::string> keys;
  for (const auto& e : BuiltInUiTexts()) keys.insert(e.key);
  ASSERT_EQ(keys.size(), BuiltInUiTexts().size()) << "a key appears twice in the built-in table";
  const std::vector<std::string> shipped =
      ListLanguageFiles({std::string(QUELSTOR_FIXTURES) + "/../../lang/"});
  ASSERT_GE(shipped.size(), 2u);  // English and Spanish at least
  for (const std::string& name : shipped) {
    const std::string content = testing::ReadFile(std::string(QUELSTOR_FIXTURES) + "/../../lang/" + name);
    ASSERT_FALSE(content.empty()) << name;
    EXPECT_FALSE(content.starts_with("\xEF\xBB\xBF")) << name;
    std::map<std::string, int> seen;
    for (std::string_view raw : SplitTextLines(content)) {
      const auto line = SplitLanguageLine(raw);
      if (!line || !keys.count(std::string(line->key))) continue;
      ++seen[std::string(line->key)];
      EXPECT_FALSE(line->text.empty()) << name << " " << line->key;
    }
    for (const std::string& k : keys) EXPECT_EQ(seen[k], 1) << name << " " << k;
  }
  // The English file gives the built-in texts back (trimmed: a file cannot keep outer blanks).
  UiText english;
  ApplyLanguageText(testing::ReadFile(std::string(QUELSTOR_FIXTURES) + "/../../lang/English.txt"), english);
  for (const auto& e : BuiltInUiTexts())
    EXPECT_EQ(english.Text(e.key), std::string(TrimSpaceAndControl(e.text))) << e.key;
}

TEST(LanguageFile, FilesAreListedAndFoundAcrossTheFoldersTheProgramsOwnFirst) {
  testing::TempDir dir;
  const std::string own = dir.folder() + "home/lang/";
  const std::string exe = dir.folder() + "bin/";
  testing::WriteFile(own + "Spanish.txt", "own");
  testing::WriteFile(own + "notes.ini", "");
  testing::WriteFile(exe + "lang/Spanish.txt", "shipped");
  testing::WriteFile(exe + "lang/English.txt", "shipped");
  testing::WriteFile(dir.folder() + "share/quelstor/lang/french.TXT", "installed");
  testing::WriteFile(dir.folder() + "secret.txt", "outside");

  const auto folders = LanguageFolders(own, exe);
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], own);
  EXPECT_EQ(ListLanguageFiles(folders),
            (std::vector<std::string>{"English.txt", "french.TXT", "Spanish.txt"}));
  EXPECT_EQ(testing::ReadFile(*FindLanguageFile(folders, "Spanish.txt")), "own");
  EXPECT_EQ(testing::ReadFile(FindLanguageFile(folders, "french.TXT").value()), "installed");
  EXPECT_FALSE(FindLanguageFile(folders, "Default").has_value());
  for (const char* name : {"../../secret.txt", "../lang/Spanish.txt", "", ".", "..", "lang"})
    EXPECT_FALSE(FindLanguageFile(folders, name).has_value()) << name;

  // The program folder beside the executable is searched once.
  EXPECT_EQ(LanguageFolders(exe + "lang/", exe).size(), 2u);
  EXPECT_EQ(ListLanguageFiles({dir.folder() + "missing/"}), std::vector<std::string>{});
}

TEST(LanguageFile, StatusWordsFollowTheirCodesAfterALanguageChange) {
  UiText texts;
  ApplyLanguageText("vCap4050=\"Trabajando ...\"\nvCap4120=\"Sí\"\nvCap4110=\"No\"\nvCap4000=\"En cola\"\n",
                    texts);
  struct Case {
    const char* status;
    const char* code;
    const char* sheduled;
    const char* want_status;
    const char* want_scheduled;
  };
  const Case cases[] = {
      {"Working ...", "09", "1", "Trabajando ...", "Sí"},
      {"", "01", "0", "", "No"},                  // an unticked row keeps its empty word
      {"Whatever", "77", "0", "Whatever", "No"},  // an unknown code leaves the word
      {"Queued", "01", "", "En cola", "No"},
  };
  for (const Case& c : cases) {
    TDatabaseEntry row;
    row.Status = c.status, row.TypeStatus = c.code, row.TypeSheduled = c.sheduled;
    RewordStatus(row, TableWords(texts));
    EXPECT_EQ(row.Status, c.want_status) << c.code;
    EXPECT_EQ(row.ScheduledText, c.want_scheduled) << c.code;
    TSearchDatabaseRow search;
    search.Status = c.status, search.TypeStatus = c.code;
    RewordStatus(search, TableWords(texts));
    EXPECT_EQ(search.Status, c.want_status) << c.code;
  }
}

}  // namespace
}  // namespace quelstor
