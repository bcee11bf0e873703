// The CSV and JSON Lines writers of hits, read back by Python's csv and json modules: what another
// program sees must be the stored bytes (CSV) or valid UTF-8 with the stored bytes beside it (JSON).
#include "search/hit_export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace quelstor {
namespace {

// Runs `script` with python3 on a file holding `data`; gives what it printed, and fails the test when
// python3 exits with an error (an assertion of the script, or bytes its module refused).
std::string RunPython(const std::string& script, const std::string& data) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "check.py", script);
  testing::WriteFile(dir.path() / "data", data);
  const std::string command = "python3 '" + dir.folder() + "check.py' '" + dir.folder() + "data' > '" +
                              dir.folder() + "out' 2> '" + dir.folder() + "err'";
  const int rc = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << testing::ReadFile(dir.path() / "err");
  return testing::ReadFile(dir.path() / "out");
}

std::string Hex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
    out.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
  }
  return out;
}

TFoundFile Hit(std::string name, std::string folder, std::string type = "a") {
  TFoundFile f;
  f.Name = std::move(name);
  f.Folder = std::move(folder);
  f.Extension = ".txt";
  f.SizeText = "1.5 KB";
  f.ModifiedText = "02/01/2020 21:20:00";
  f.Database = "Photos";
  f.SizeBytes = "1536";
  f.ExtensionKey = ".txt";
  f.TypeFile = std::move(type);
  f.ModifiedSeconds = "1578000000";
  return f;
}

// Names and folders another program must get back intact. `name_json` / `folder_json` are the strings
// as Python's json.dumps writes them (ASCII only); `name_hex` / `folder_hex` are expected only where
// the bytes are not UTF-8.
struct Case {
  std::string name, folder;
  const char* name_json;
  const char* folder_json;
  bool name_hex, folder_hex;
};
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain.txt", "/d/", R"("plain.txt")", R"("/d/")", false, false},
      {"a,b.txt", "/x,y/", R"("a,b.txt")", R"("/x,y/")", false, false},
      {"say \"hi\".txt", "/\"q\"/", R"("say \"hi\".txt")", R"("/\"q\"/")", false, false},
      {"cr\rlf\nboth\r\n.txt", "/d/", R"("cr\rlf\nboth\r\n.txt")", R"("/d/")", false, false},
      {"only cr", "/cr\r/", R"("only cr")", R"("/cr\r/")", false, false},
      {"tab\tbs\\ctl\x01\x1f\x7f", "/d/", R"("tab\tbs\\ctl\u0001\u001f\u007f")", R"("/d/")", false, false},
      {"caf\xc3\xa9 \xf0\x9f\x93\xb7", "/\xe2\x82\xac/", R"("caf\u00e9 \ud83d\udcf7")", R"("/\u20ac/")",
       false, false},
      {"bad\xff.txt", "/d/", R"("bad\ufffd.txt")", R"("/d/")", true, false},
      {"ok", "/lat\xe9n1/", R"("ok")", R"("/lat\ufffdn1/")", false, true},
      // Overlong "/", a surrogate, above U+10FFFF, a sequence cut by the end: every byte replaced.
      {"\xc0\xaf\xed\xa0\x80", "/\xf4\x90\x80\x80/\xe2\x82", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")",
       R"("/\ufffd\ufffd\ufffd\ufffd/\ufffd\ufffd")", true, true},
      {",\"", "\r\n", R"(",\"")", R"("\r\n")", false, false},
  };
  return cases;
}

TEST(HitExport, CsvReadBackByPythonGivesTheStoredBytes) {
  std::string csv = CsvHeader();
  std::string want = Hex("Name") + " " + Hex("Folder") + " " + Hex("Extension") + " " + Hex("Size") + " " +
                     Hex("Modified") + " " + Hex("Database") + " " + Hex("SizeBytes") + " " +
                     Hex("ModifiedISO") + "\n";
  for (const auto& c : Cases()) {
    TFoundFile f = Hit(c.name, c.folder);
    f.Database = "Disk, \"one\"";
    AppendCsvRow(csv, f);
    for (const std::string* field :
         {&f.Name, &f.Folder, &f.Extension, &f.SizeText, &f.ModifiedText, &f.Database, &f.SizeBytes})
      want += Hex(*field) + " ";
    want += Hex("2020-01-02T21:20:00") + "\n";
  }
  // Latin-1 maps every byte to one character and back, so the fields come out as the bytes read.
  const std::string got = RunPython(
      "import csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
      "    for row in csv.reader(f, strict=True):\n"
      "        print(' '.join(x.encode('latin-1').hex() for x in row))\n",
      csv);
  EXPECT_EQ(got, want);
}

TEST(HitExport, CsvLinesEndInCrLfAndOnlyFieldsThatNeedItAreQuoted) {
  std::string csv = CsvHeader();
  AppendCsvRow(csv, Hit("plain.txt", "/d/"));
  TFoundFile f = Hit("a\"b", "/x\ny/");
  f.ModifiedSeconds = "-1";
  AppendCsvRow(csv, f);
  EXPECT_EQ(csv,
            "Name,Folder,Extension,Size,Modified,Database,SizeBytes,ModifiedISO\r\n"
            "plain.txt,/d/,.txt,1.5 KB,02/01/2020 21:20:00,Photos,1536,2020-01-02T21:20:00\r\n"
            "\"a\"\"b\",\"/x\ny/\",.txt,1.5 KB,02/01/2020 21:20:00,Photos,1536,1969-12-31T23:59:59\r\n");
}

TEST(HitExport, JsonLinesReadBackByPythonAreValidUtf8WithTheStoredBytesBeside) {
  std::string lines, want;
  for (const auto& c : Cases()) {
    AppendJsonLine(lines, Hit(c.name, c.folder, c.name == "ok" ? "F" : "a"));
    want += std::string(R"({"name": )") + c.name_json + R"(, "folder": )" + c.folder_json +
            R"(, "extension": ".txt", "size": "1.5 KB", "modified": "02/01/2020 21:20:00", "database": )"
            R"("Photos", "size_bytes": 1536, "modified_unix": 1578000000, "type": )" +
            (c.name == "ok" ? R"("folder")" : R"("file")");
    if (c.name_hex) want += R"(, "name_hex": ")" + Hex(c.name) + "\"";
    if (c.folder_hex) want += R"(, "folder_hex": ")" + Hex(c.folder) + "\"";
    want += "}\n";
  }
  // Strict UTF-8 decoding and strict JSON (no raw control characters in strings); one object a line.
  const std::string got = RunPython(
      "import json, sys\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "assert data.endswith(b'\\n')\n"
      "for line in data[:-1].split(b'\\n'):\n"
      "    print(json.dumps(json.loads(line.decode('utf-8', 'strict'))))\n",
      lines);
  EXPECT_EQ(got, want);
}

TEST(HitExport, NumbersAndTypes) {
  const struct {
    std::string size_bytes, seconds, type;
    const char* json_tail;
    const char* iso;
  } cases[] = {
      {"0", "0", "f", R"("size_bytes":0,"modified_unix":0,"type":"folder"})", "1970-01-01T00:00:00"},
      {"9223372036854775807", "951782400", "A",
       R"("size_bytes":9223372036854775807,"modified_unix":951782400,"type":"file"})", "2000-02-29T00:00:00"},
      // A wall-clock time that does not exist in Madrid (the clocks jumped from 02:00 to 03:00): no zone.
      {"12", "1711850400", "a", R"("size_bytes":12,"modified_unix":1711850400,"type":"file"})",
       "2024-03-31T02:00:00"},
      // Not a whole number: counts as 0, as the grid sorts it; the JSON stays valid.
      {"x1", "", "a", R"("size_bytes":0,"modified_unix":0,"type":"file"})", "1970-01-01T00:00:00"},
  };
  for (const auto& c : cases) {
    TFoundFile f = Hit("n", "/");
    f.SizeBytes = c.size_bytes;
    f.ModifiedSeconds = c.seconds;
    f.TypeFile = c.type;
    std::string line;
    AppendJsonLine(line, f);
    EXPECT_NE(line.find(std::string(c.json_tail) + "\n"), std::string::npos) << line;
    std::string row;
    AppendCsvRow(row, f);
    EXPECT_EQ(row.substr(row.rfind(',') + 1), std::string(c.iso) + "\r\n") << c.seconds;
  }
}

}  // namespace
}  // namespace quelstor
