// The per-database options kept beside the registry: the file's round trip and its damage, a change
// landing with the registry in one swap, qel new/edit taking the options and qel status showing them,
// and the connected state of a recorded disk identity.
#include <gtest/gtest.h>

#include <filesystem>

#include "../fake_inventory.h"
#include "core/database_options_file.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "indexing/connected_state.h"
#include "qel_support.h"
#include "shell/table_words.h"

namespace quelstor {
namespace {

namespace fs = std::filesystem;
using testing::Qel;
using testing::ReadFile;
using testing::RegistryRows;
using testing::TempDir;
using testing::WriteFile;

// Each row goes through ParseOnConnectAge, which yields a value only for plain digits followed by
// a lower-case m, h or d. A bare number is refused unless it is zero. Signs, fractions, leading
// spaces and the word "off" are refused too.
TEST(OnConnectAge, ParsesDigitsAndAUnitIntoSecondsAndACanonicalText) {
  struct Case {
    const char* text;
    bool valid;
    int64_t seconds;
    const char* canonical;
  };
  // The seconds are the number times its unit: 12h is 12 * 3600 = 43200 and 7d is 7 * 86400 =
  // 604800. The canonical text drops leading zeros, so 012h becomes 12h, and a zero of whatever
  // unit becomes "0". Nine digits are accepted and ten are not; 999999999 days already needs
  // 64-bit seconds.
  const Case cases[] = {
      {"0", true, 0, "0"},
      {"0h", true, 0, "0"},
      {"30m", true, 1800, "30m"},
      {"12h", true, 43200, "12h"},
      {"012h", true, 43200, "12h"},
      {"7d", true, 604800, "7d"},
      {"999999999d", true, 999999999LL * 86400, "999999999d"},
      {"", false, 0, ""},
      {"h", false, 0, ""},
      {"12", false, 0, ""},
      {"12x", false, 0, ""},
      {"-1h", false, 0, ""},
      {"1.5h", false, 0, ""},
      {" 1h", false, 0, ""},
      {"1H", false, 0, ""},
      {"1234567890d", false, 0, ""},
      {"off", false, 0, ""},
  };
  for (const Case& c : cases) {
    auto age = ParseOnConnectAge(c.text);
    // This has to hold before age is dereferenced below, so a mismatch ends the test. Rows
    // expected to be invalid then leave through the continue.
    ASSERT_EQ(age.has_value(), c.valid) << c.text;
    if (!age) continue;
    EXPECT_EQ(age->seconds, c.seconds) << c.text;
    EXPECT_EQ(age->text, c.canonical) << c.text;
  }
}

TEST(OptionsTable, RoundTripsAndAnAllOffDatabaseNeedsNoLine) {
  DatabaseOptionsTable table;
  DatabaseSwitches a;
  a.previews = true;
  a.on_connect = ParseOnConnectAge("12h");
  DatabaseSwitches b;
  b.hashes = true;
  table.Set("aaaa", a);
  table.Set("bbbb", b);
  EXPECT_EQ(table.Get("aaaa"), a);
  EXPECT_EQ(table.Get("bbbb"), b);
  // A name without a line is no error: Get answers with default switches, which are all off.
  EXPECT_EQ(table.Get("cccc"), DatabaseSwitches{});

  const std::string text = table.Serialize();
  // A line is the real name and then the switches as tab-separated key=value fields in a fixed
  // order. Switches that are off are written out too, as long as the database has a line at all.
  EXPECT_NE(text.find("aaaa\tpreviews=on\thashes=off\ton-connect=12h\n"), std::string::npos) << text;
  EXPECT_NE(text.find("bbbb\tpreviews=off\thashes=on\ton-connect=off\n"), std::string::npos) << text;
  EXPECT_EQ(DatabaseOptionsTable::Parse(text), table);

  // Setting all switches to off drops the line instead of storing an all-off one, so two lines
  // become one.
  table.Set("bbbb", DatabaseSwitches{});
  ASSERT_EQ(table.lines().size(), 1u);
  EXPECT_EQ(table.lines()[0].real_name, "aaaa");
  // Remove reports whether there was a line to take away, which is why the same call gives true
  // and then false.
  EXPECT_TRUE(table.Remove("aaaa"));
  EXPECT_FALSE(table.Remove("aaaa"));
  EXPECT_TRUE(table.empty());
}

// Whatever damage the file has, what can be understood is read, the rest is off, and keys of a newer
// program survive a rewrite.
TEST(OptionsTable, DamagedLinesAreSkippedAndUnknownKeysKept) {
  // This is an array and not a pointer so that sizeof counts past the NUL inside the "nul" line;
  // the - 1 below leaves out only the terminator. A line is dropped whole when its name is empty,
  // holds a NUL or looks like a path. A bad field costs only itself: "badvalue" loses previews and
  // on-connect but keeps hashes=on.
  static const char kText[] =
      "# a comment\n"
      "full\tpreviews=on\thashes=on\ton-connect=2h\n"
      "badvalue\tpreviews=maybe\thashes=on\ton-connect=soon\n"
      "../escape\tpreviews=on\n"
      "\tpreviews=on\n"
      "nul\0name\tpreviews=on\n"
      "crlf\thashes=on\r\n"
      "noeq\tpreviews\t=on\thashes=on\n"
      "future\tcolour=blue\tpreviews=on\n"
      "twice\tpreviews=on\n"
      "twice\thashes=on\n"
      "\xff\xfe\n"
      "cut\tpreviews=o";
  const auto table = DatabaseOptionsTable::Parse(std::string_view(kText, sizeof kText - 1));
  struct Expect {
    const char* name;
    bool previews, hashes;
    const char* on_connect;  // nullptr: off
  };
  // For "twice" the last line replaces the first and is not merged with it, so previews is off
  // again. In "noeq" neither the key without "=" nor the "=on" without a key stops hashes=on from
  // being read. The last line ends in the middle of a value without a newline, and "o" counts as
  // off. The names "\xff\xfe" and "cut" still have lines although nothing in them is on.
  const Expect expected[] = {
      {"full", true, true, "2h"},          {"badvalue", false, true, nullptr},
      {"crlf", false, true, nullptr},      {"noeq", false, true, nullptr},
      {"future", true, false, nullptr},    {"twice", false, true, nullptr},
      {"\xff\xfe", false, false, nullptr}, {"cut", false, false, nullptr},
  };
  std::vector<std::string> names;
  for (const auto& l : table.lines()) names.push_back(l.real_name);
  std::vector<std::string> want_names;
  for (const Expect& e : expected) want_names.push_back(e.name);
  // Both lists are sorted because the order of the lines is not what is tested here. Duplicates
  // survive sorting, so a second "twice" entry would still make the comparison fail.
  std::sort(names.begin(), names.end());
  std::sort(want_names.begin(), want_names.end());
  EXPECT_EQ(names, want_names);
  for (const Expect& e : expected) {
    const DatabaseSwitches sw = table.Get(e.name);
    EXPECT_EQ(sw.previews, e.previews) << e.name;
    EXPECT_EQ(sw.hashes, e.hashes) << e.name;
    EXPECT_EQ(sw.on_connect.has_value(), e.on_connect != nullptr) << e.name;
    if (sw.on_connect && e.on_connect) {
      EXPECT_EQ(sw.on_connect->text, e.on_connect) << e.name;
    }
  }
  const std::string again = table.Serialize();
  // The unknown colour field stood before previews in the input and is written after the known
  // fields. Switches missing from the input line are filled in as off.
  EXPECT_NE(again.find("future\tpreviews=on\thashes=off\ton-connect=off\tcolour=blue\n"), std::string::npos)
      << again;
  EXPECT_EQ(DatabaseOptionsTable::Parse(again), table);
}

// A fresh databases folder in a temporary home for each test that uses it. The member order
// matters, since members are initialised in the order they are declared: databases is computed
// from home, and words is built from texts.
struct Catalogue {
  TempDir home;
  std::string databases = home.folder() + "databases/";
  UiText texts;
  TableWords words{texts};

  Catalogue() { fs::create_directories(databases); }
  std::string OptionsText() const {
    return fs::exists(OptionsFilePath(databases)) ? ReadFile(OptionsFilePath(databases)) : "<none>";
  }
};

TEST(OptionsFile, LandsWithTheRegistryAndAFailedChangeWritesNothing) {
  Catalogue c;
  TDatabaseEntry row;
  row.NameDatabase = "Card";
  row.RealName = "realcard00001";
  DatabaseSwitches sw;
  sw.hashes = true;
  // The callback changes the rows and the options in memory, and both are written once it returns
  // a Status without an error. Capturing by reference is fine because the callback's result is
  // checked right after the call.
  auto load = UpdateRegistryAndOptions(c.databases, c.words, [&](auto& rows, DatabaseOptionsTable& options) {
    rows.push_back(row);
    options.Set(row.RealName, sw);
    return Status();
  });
  ASSERT_TRUE(load) << load.error().message;
  EXPECT_EQ(ReadOptionsFile(c.databases).Get("realcard00001"), sw);
  // The switches belong in the options file alone; the registry file must not mention them.
  EXPECT_EQ(ReadFile(c.databases + "Databases.ini").find("hashes"), std::string::npos);

  const std::string before = c.OptionsText();
  auto failed =
      UpdateRegistryAndOptions(c.databases, c.words, [&](auto& rows, DatabaseOptionsTable& options) {
        // Both the rows and the options are changed before the error is returned, so a write that
        // ignored the error would show up as a lost row or a lost options line.
        rows.clear();
        options.Set("realcard00001", DatabaseSwitches{});
        return Status(Error{"refused"});
      });
  EXPECT_FALSE(failed);
  EXPECT_EQ(c.OptionsText(), before);
  EXPECT_EQ(RegistryRows(c.home).size(), 1u);
  // A refused change must not leave temporary files behind in the folder either.
  for (const auto& e : fs::directory_iterator(c.databases))
    EXPECT_FALSE(IsTemporaryName(e.path().filename().string())) << e.path();
}

// Delete's part: the database's line leaves in the swap of its row, and the file goes with the last.
TEST(OptionsFile, RemovalTakesTheLineAndTheLastLineTakesTheFile) {
  Catalogue c;
  DatabaseSwitches on;
  on.previews = true;
  ASSERT_TRUE(UpdateRegistryAndOptions(c.databases, c.words, [&](auto&, DatabaseOptionsTable& options) {
    options.Set("one", on);
    options.Set("two", on);
    return Status();
  }));
  // Removal goes through UpdateCatalogue, where the callback leaves the rows alone and
  // StageOptionsRemoval adds its change to the set that is applied together with the registry. Its
  // result is returned, so a failure there fails the whole update.
  auto remove = [&](const std::string& name) {
    return UpdateCatalogue(c.databases, c.words, [&](auto&, CatalogueFileChanges& changes) {
      return StageOptionsRemoval(c.databases, name, changes);
    });
  };
  ASSERT_TRUE(remove("one"));
  EXPECT_EQ(ReadOptionsFile(c.databases).Get("one"), DatabaseSwitches{});
  EXPECT_EQ(ReadOptionsFile(c.databases).Get("two"), on);
  // Removing a name that has no line succeeds and leaves the other lines as they were.
  ASSERT_TRUE(remove("absent"));
  EXPECT_EQ(ReadOptionsFile(c.databases).Get("two"), on);
  ASSERT_TRUE(remove("two"));
  EXPECT_FALSE(fs::exists(OptionsFilePath(c.databases)));
}

TEST(ConnectedState, EveryRecordedSerialMustBeMounted) {
  // The root disk has no serial and is listed as "<null>". That entry must not match an identity
  // of "<null>", which stays unknown although a disk with the same text is mounted.
  const std::vector<LogicalDisk> disks = {{"/", "<null>"}, {"/media/a", "AAAA"}, {"/media/b", "BBBB"}};
  struct Case {
    const char* id;
    DiskConnection want;
  };
  // An identity is a run of serials in angle brackets. Empty and null ones are passed over, and if
  // none remain the state is unknown. Otherwise all that remain must be mounted: "<AAAA><null>"
  // needs only AAAA and is connected, while "<AAAA><CCCC>" fails on CCCC. A prefix such as "<AAA>"
  // does not match AAAA, and a bracket that is never closed yields no serial.
  const Case cases[] = {
      {"", DiskConnection::kUnknown},
      {"<null>", DiskConnection::kUnknown},
      {"<null><null>", DiskConnection::kUnknown},
      {"<>", DiskConnection::kUnknown},
      {"<AAAA>", DiskConnection::kConnected},
      {"<AAAA><BBBB>", DiskConnection::kConnected},
      {"<AAAA><null>", DiskConnection::kConnected},
      {"<CCCC>", DiskConnection::kNotConnected},
      {"<AAAA><CCCC>", DiskConnection::kNotConnected},
      {"<aaaa>", DiskConnection::kNotConnected},  // serials compare exactly
      {"<AAA>", DiskConnection::kNotConnected},
      {"garbage<AAAA", DiskConnection::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectionOf(c.id, disks), c.want) << c.id;
  EXPECT_EQ(ConnectionWord(DiskConnection::kConnected), "yes");
  EXPECT_EQ(ConnectionWord(DiskConnection::kNotConnected), "no");
  EXPECT_EQ(ConnectionWord(DiskConnection::kUnknown), "unknown");
}

// Index when connected: only a disk that came since the last look starts a run, and only when the
// index is older than the database's age (never indexed: always); databases without the option are
// never named.
TEST(OnConnectTracker, ADiskThatComesStartsARunWhenTheIndexIsOldEnough) {
  // The time is passed in to each Look, so the ages below are exact and do not depend on the clock
  // of the machine.
  const int64_t now = 1'800'000'000;
  auto row = [](const char* real, const char* id, const char* time_index, int64_t last) {
    TDatabaseEntry e;
    e.RealName = real;
    e.ID = id;
    e.TimeIndex = time_index;
    e.LastUpdate = std::to_string(last);
    return e;
  };
  // A TimeIndex of "-" marks a database that was never indexed. "never" has a LastUpdate equal to
  // now, so only that mark can make its run due. "stale" is 90000 seconds old against an age of
  // 86400, and "fresh" only 3600.
  const std::vector<TDatabaseEntry> rows = {
      row("fresh", "<A>", "1.0s", now - 3600),   // indexed an hour ago, age 1d
      row("stale", "<A>", "1.0s", now - 90000),  // indexed 25 hours ago, age 1d
      row("never", "<B>", "-", now),             // never indexed, age 1d
      row("always", "<B>", "1.0s", now),         // age 0
      row("nooption", "<A>", "-", 0),            // no on-connect option
      row("nodisk", "<null>", "-", 0),           // no identity: never connected
  };
  DatabaseOptionsTable options;
  for (const char* name : {"fresh", "stale", "never", "nodisk"}) {
    DatabaseSwitches sw;
    sw.on_connect = DefaultOnConnectAge();
    options.Set(name, sw);
  }
  DatabaseSwitches every;
  // An age of zero makes a run due on each connection, even when the index was updated at this
  // very second.
  every.on_connect = ParseOnConnectAge("0");
  options.Set("always", every);

  // Writes the changes as one string in the order they are reported: "+run" for a disk that came
  // with a run due, "+" for one that came without, and "-" for one that left.
  auto describe = [](const std::vector<OnConnectTracker::Change>& changes) {
    std::string text;
    for (const auto& c : changes) text += c.real_name + (c.connected ? (c.index_due ? "+run " : "+ ") : "- ");
    return text;
  };
  const std::vector<LogicalDisk> none = {{"/", "<null>"}};
  const std::vector<LogicalDisk> a = {{"/", "<null>"}, {"/media/a", "A"}};
  const std::vector<LogicalDisk> ab = {{"/", "<null>"}, {"/media/a", "A"}, {"/media/b", "B"}};
  // The tracker remembers the state of the last look, so the calls below build on one another and
  // their order can't be changed.
  OnConnectTracker t;
  EXPECT_EQ(describe(t.Look(rows, options, a, now)), "fresh+ stale+run ") << "the first look finds A new";
  EXPECT_EQ(describe(t.Look(rows, options, a, now)), "") << "a disk that stays starts nothing";
  // A was there at the last look, so only the databases on B are reported.
  EXPECT_EQ(describe(t.Look(rows, options, ab, now)), "never+run always+run ");
  // All four databases on A or B are reported as gone. "nodisk" is absent from each result
  // although it has the option, because its identity never counts as connected.
  EXPECT_EQ(describe(t.Look(rows, options, none, now)), "fresh- stale- never- always- ");
  EXPECT_EQ(describe(t.Look(rows, options, ab, now)), "fresh+ stale+run never+run always+run ");
  // Forget clears what is remembered about this one database. The next look finds its disk present
  // and treats it as newly arrived, while the others stay silent.
  t.Forget("always");  // its disk left during its run
  EXPECT_EQ(describe(t.Look(rows, options, ab, now)), "always+run ");

  DatabaseOptionsTable off = options;
  off.Set("stale", DatabaseSwitches{});
  // A new tracker is needed, since t has already seen disk A and would report nothing for it.
  OnConnectTracker u;
  EXPECT_EQ(describe(u.Look(rows, off, a, now)), "fresh+ ") << "the option turned off: never named";
}

// Splits at tabs and keeps empty fields, so positions stay fixed: "a\t\tb" gives three fields, and
// an empty line gives one empty field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  size_t pos = 0;
  for (;;) {
    size_t tab = line.find('\t', pos);
    f.push_back(line.substr(pos, tab == std::string::npos ? tab : tab - pos));
    if (tab == std::string::npos) return f;
    pos = tab + 1;
  }
}

// A newline ends a line and does not start another, so "a\nb\n" gives two lines. A last line
// without a newline is still returned: nl is npos then, and substr cuts the oversized count at the
// end of the text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl == std::string::npos ? text.size() : nl + 1;
  }
  return lines;
}

// The last three fields of `qel status --format tsv NAME`.
std::string StatusOptions(const TempDir& home, const std::string& name) {
  auto r = Qel(home, {"status", "--format", "tsv", name});
  EXPECT_EQ(r.rc, 0) << r.err;
  // Here at(0) throws when the command printed nothing, which fails the test instead of reading
  // past the end of an empty vector.
  auto f = Fields(Lines(r.out).at(0));
  EXPECT_EQ(f.size(), 8u) << r.out;
  // With a wrong number of fields the whole output is returned, so the caller's comparison fails
  // and shows what was printed.
  return f.size() == 8 ? f[5] + " " + f[6] + " " + f[7] : r.out;
}

TEST(QelOptions, NewAndEditTakeTheOptionsAndKeepThemOutOfTheRegistry) {
  TempDir home;
  const std::string dir = home.folder() + "files";
  fs::create_directories(dir);
  auto made =
      Qel(home, {"new", "--title", "Photos", "--include", dir, "--previews", "on", "--on-connect", "012h"});
  ASSERT_EQ(made.rc, 0) << made.err;
  ASSERT_EQ(Qel(home, {"new", "--title", "Plain", "--include", dir}).rc, 0);
  EXPECT_EQ(StatusOptions(home, "Photos"), "previews=on hashes=off on-connect=12h");
  EXPECT_EQ(StatusOptions(home, "Plain"), "previews=off hashes=off on-connect=off");

  // Taken after both databases exist, so the comparison after the edits covers only what the edits
  // did.
  const std::string registry = ReadFile(home.folder() + "databases/Databases.ini");
  struct Edit {
    std::vector<std::string> args;
    const char* want;
  };
  // The edits are applied one after another to the same database, so each expected text includes
  // the results of the rows before it. Options not given keep their value, and "on" for
  // --on-connect stands for the default age, 1d.
  const Edit edits[] = {
      {{"--hashes", "on"}, "previews=on hashes=on on-connect=12h"},
      {{"--on-connect", "off"}, "previews=on hashes=on on-connect=off"},
      {{"--on-connect=on"}, "previews=on hashes=on on-connect=1d"},
      {{"--on-connect", "0"}, "previews=on hashes=on on-connect=0"},
      {{"--previews", "off", "--hashes", "off", "--on-connect", "off"},
       "previews=off hashes=off on-connect=off"},
  };
  for (const Edit& e : edits) {
    std::vector<std::string> args{"edit", "Photos"};
    args.insert(args.end(), e.args.begin(), e.args.end());
    auto r = Qel(home, args);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(StatusOptions(home, "Photos"), e.want) << e.args[0];
    // The second database has no switches on and must stay that way through edits of the first.
    EXPECT_EQ(StatusOptions(home, "Plain"), "previews=off hashes=off on-connect=off");
  }
  // Options alone never touch Databases.ini.
  EXPECT_EQ(ReadFile(home.folder() + "databases/Databases.ini"), registry);

  const std::vector<std::vector<std::string>> bad = {
      {"edit", "Photos", "--previews", "yes"},
      {"edit", "Photos", "--hashes"},
      {"edit", "Photos", "--on-connect", "12"},
      {"edit", "Photos", "--on-connect", "-1d"},
      {"new", "--title", "X", "--include", dir, "--on-connect", "soon"},
  };
  // Read before the refused commands run. Each of them must exit with 2, print a message and leave
  // both this file and the number of registry rows unchanged.
  const std::string options = ReadFile(home.folder() + "databases/Databases.options");
  for (const auto& args : bad) {
    auto r = Qel(home, args);
    EXPECT_EQ(r.rc, 2) << args.back();
    EXPECT_NE(r.err.find("qel: "), std::string::npos);
  }
  EXPECT_EQ(RegistryRows(home).size(), 2u);
  EXPECT_EQ(ReadFile(home.folder() + "databases/Databases.options"), options);
}

// The window's thumbnailers switch has no qel option: whatever qel edit changes, the line keeps it,
// also once every option qel knows is off (the user's choice stays for when previews come back on).
TEST(QelOptions, EditKeepsTheThumbnailersSwitchItHasNoOptionFor) {
  TempDir home;
  const std::string dir = home.folder() + "files", other = home.folder() + "other";
  fs::create_directories(dir);
  fs::create_directories(other);
  ASSERT_EQ(Qel(home, {"new", "--title", "Photos", "--include", dir, "--previews", "on"}).rc, 0);
  ASSERT_EQ(Qel(home, {"new", "--title", "Plain", "--include", dir}).rc, 0);
  const std::string databases = home.folder() + "databases/";
  const auto rows = RegistryRows(home);
  ASSERT_EQ(rows.size(), 2u);
  // Rows keep the order of creation, so the first one is Photos. Options lines are keyed by
  // RealName, which is why this value stays usable after the title is changed below.
  const std::string photos = rows[0].RealName;
  {
    // The switch is set by rewriting the options file directly. The ASSERT first makes sure that
    // the line written by qel new was found under this name.
    DatabaseOptionsTable table = ReadOptionsFile(databases);
    DatabaseSwitches sw = table.Get(photos);
    ASSERT_TRUE(sw.previews);
    sw.thumbnailers = true;
    table.Set(photos, sw);
    WriteFile(OptionsFilePath(databases), table.Serialize());
  }
  // The order matters. The fifth edit turns off all that qel can set, and the line has to survive
  // on the thumbnailers switch alone; the sixth then turns previews back on with the switch still
  // in place.
  const std::vector<std::vector<std::string>> edits = {
      {"--hashes", "on"},
      {"--title", "Pictures"},
      {"--include", other},
      {"--on-connect", "2d"},
      {"--previews", "off", "--hashes", "off", "--on-connect", "off"},
      {"--previews", "on"},
  };
  std::string name = "Photos";
  for (const auto& e : edits) {
    std::vector<std::string> args{"edit", name};
    args.insert(args.end(), e.begin(), e.end());
    auto r = Qel(home, args);
    ASSERT_EQ(r.rc, 0) << e[0] << ": " << r.err;
    // After the rename, the remaining edits and the final status call must use the new title to
    // find the database.
    if (e[0] == "--title") name = e[1];
    const DatabaseOptionsTable table = ReadOptionsFile(databases);
    EXPECT_TRUE(table.Get(photos).thumbnailers) << e[0];
    EXPECT_FALSE(table.Get(rows[1].RealName).thumbnailers) << e[0];
    const std::string text = ReadFile(OptionsFilePath(databases));
    EXPECT_NE(text.find(photos + "\tpreviews="), std::string::npos) << text;
    // The first and the last occurrence being the same rules out a second one. Both would also be
    // npos if there were none, which the next check excludes.
    EXPECT_EQ(text.find("thumbnailers=on"), text.rfind("thumbnailers=on")) << text;  // once, not twice
    EXPECT_NE(text.find("\tthumbnailers=on\n"), std::string::npos) << text;
  }
  EXPECT_EQ(StatusOptions(home, name), "previews=on hashes=off on-connect=off");

  // Written only when on; "off" and a value not understood read as off and leave no field behind.
  const auto table = DatabaseOptionsTable::Parse(
      "a\tpreviews=on\tthumbnailers=off\nb\tpreviews=on\tthumbnailers=yes\nc\tthumbnailers=on\n");
  // Here "yes" is not taken as on. The line for "c" shows that the switch is read on its own,
  // without previews being on.
  EXPECT_FALSE(table.Get("a").thumbnailers);
  EXPECT_FALSE(table.Get("b").thumbnailers);
  EXPECT_TRUE(table.Get("c").thumbnailers);
  EXPECT_FALSE(table.Get("c").previews);
  const std::string text = table.Serialize();
  EXPECT_EQ(text.find("thumbnailers=off"), std::string::npos) << text;
  EXPECT_EQ(text.find("thumbnailers=yes"), std::string::npos) << text;
  // The switch is written after the other fields, and it alone is enough for "c" to have a line.
  EXPECT_NE(text.find("c\tpreviews=off\thashes=off\ton-connect=off\tthumbnailers=on\n"), std::string::npos)
      << text;
  EXPECT_EQ(DatabaseOptionsTable::Parse(text), table);
}

TEST(QelStatus, OneLinePerDatabaseInRegistryOrderWithItsDiskState) {
  TempDir home;
  const std::string databases = home.folder() + "databases/";
  std::vector<TDatabaseEntry> rows;
  // Title, real name and disk identity of each row. Two rows share a title so that a lookup by
  // title is ambiguous, and the serial in the second matches no mounted disk.
  const char* ids[][3] = {{"Back\\slash", "name00000001", "<null>"},
                          {"Gone", "name00000002", "<no-such-serial-anywhere>"},
                          {"Gone", "name00000003", ""}};
  for (auto& [title, real, id] : ids) {
    TDatabaseEntry e;
    e.NameDatabase = title;
    e.RealName = real;
    e.ID = id;
    e.Include = "/nowhere[///]";
    e.Number = std::to_string(rows.size() + 1);
    rows.push_back(e);
  }
  fs::create_directories(databases);
  // A false result from WriteDataBases means that the registry was written.
  ASSERT_FALSE(WriteDataBases(databases, rows));
  DatabaseOptionsTable table;
  DatabaseSwitches sw;
  sw.on_connect = DefaultOnConnectAge();
  // Only the second database gets a line; the other two must be shown as all off without one.
  table.Set("name00000002", sw);
  WriteFile(OptionsFilePath(databases), table.Serialize());

  auto all = Qel(home, {"status", "--format", "tsv"});
  ASSERT_EQ(all.rc, 0) << all.err;
  const auto lines = Lines(all.out);
  ASSERT_EQ(lines.size(), 3u) << all.out;
  // The fields are title, real name, disk state, two that are empty for these rows, and the three
  // switches. The single backslash in the first title comes out doubled. A null or empty identity
  // gives "unknown", while a recorded serial that is not mounted gives "no".
  const std::vector<std::vector<std::string>> want = {
      {"Back\\\\slash", "name00000001", "unknown", "", "", "previews=off", "hashes=off", "on-connect=off"},
      {"Gone", "name00000002", "no", "", "", "previews=off", "hashes=off", "on-connect=1d"},
      {"Gone", "name00000003", "unknown", "", "", "previews=off", "hashes=off", "on-connect=off"},
  };
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Fields(lines[i]), want[i]) << lines[i];

  // The real name picks out one row even though its title is shared. This call also covers the
  // --format=tsv spelling.
  auto one = Qel(home, {"status", "--format=tsv", "name00000002"});
  EXPECT_EQ(one.rc, 0);
  EXPECT_EQ(Lines(one.out).size(), 1u);
  EXPECT_EQ(Qel(home, {"status", "Gone"}).rc, 2) << "a title that fits two rows is an error";
  EXPECT_EQ(Qel(home, {"status", "Nobody"}).rc, 2);
  EXPECT_EQ(Qel(home, {"status", "--format", "csv"}).rc, 2);

  auto table_out = Qel(home, {"status"});
  ASSERT_EQ(table_out.rc, 0);
  const auto table_lines = Lines(table_out.out);
  // Without --format the output is a table with one header line above the three databases, so
  // index 2 is the second database, the one with an on-connect age.
  ASSERT_EQ(table_lines.size(), 4u) << table_out.out;
  EXPECT_EQ(table_lines[0].rfind("Title", 0), 0u);
  EXPECT_NE(table_lines[2].find("on-connect=1d"), std::string::npos);
}

}  // namespace
}  // namespace quelstor
