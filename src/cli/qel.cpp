/*
 * Finds the command named on the command line, prepares the program folder and hands the remaining
 * arguments to that command's function. QelMain reads the global options, looks the name up in
 * Commands(), settles and creates the folder, then builds the Context the command runs with. Help,
 * version and unknown commands return before any folder is made. Output goes to the streams the
 * caller passes in.
 */
#include "qel.h"

#include <functional>
#include <map>
#include <ostream>

#include "core/pair_swap.h"

namespace quelstor::cli {

namespace {

// run gets the arguments after the command name, and its result becomes the exit status.
struct Command {
  int (*run)(Context&, const Args&);
  const char* summary;
};

// Dispatch and the help list both read this table, so an entry added here shows up in both. The
// map sorts by name, which makes the help alphabetical whatever the order below.
const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> kCommands = {
      {"list", {CmdList, "show the registry of databases"}},
      {"new", {CmdNew, "add a database"}},
      {"edit", {CmdEdit, "change a database's title, folders or schedule"}},
      {"index", {CmdIndex, "index the checked databases, or the named ones"}},
      {"search", {CmdSearch, "find files by name, path, date and size"}},
      {"delete", {CmdDelete, "remove a database and its index files"}},
      {"scheduled", {CmdScheduled, "index the databases whose scheduled moment has passed"}},
      {"status", {CmdStatus, "which disks are connected, the last runs and each database's options"}},
      {"watch", {CmdWatch, "index databases whose disk is connected, until SIGTERM (a user service)"}},
      {"export", {CmdExport, "write databases into an export archive"}},
      {"import", {CmdImport, "add the databases of an export archive (also v5)"}},
      {"copies", {CmdCopies, "every copy of a file, on every catalogued disk"}},
      {"unique", {CmdUnique, "the files of some databases that have no copy in others"}},
      {"duplicates", {CmdDuplicates, "groups of copies, the most bytes in copies first"}},
      {"preview", {CmdPreview, "write the stored preview of a picture, also of a disk not connected"}},
  };
  return kCommands;
}

void PrintHelp(std::ostream& out, const std::string& program_folder) {
  out << "Usage: qel [--home DIR] COMMAND [OPTIONS]\n"
         "\n"
         "Catalogues the files of many disks into small index files and finds them again,\n"
         "also when the disk is not connected. Works on the same program folder as the window.\n"
         "\n"
         "Commands:\n";
  for (const auto& [name, cmd] : Commands()) {
    // Pads names to 12 columns: "list" gets 8 spaces, "duplicates" 2. The cap at 11 keeps the
    // unsigned subtraction from wrapping and leaves one space after a longer name.
    out << "  " << name << std::string(12 - std::min<size_t>(11, name.size()), ' ') << cmd.summary << "\n";
  }
  out << "\n"
         "Options:\n"
         "  --home DIR  the program folder (databases/, lang/, tmp/, qel.ini), created when missing;\n"
         "              default: the executable's folder when it holds a databases/ folder (a portable\n"
         "              copy), else $XDG_DATA_HOME/quelstor (~/.local/share/quelstor)\n"
         "  --help      this text; 'qel COMMAND --help' explains a command\n"
         "  --version   the version\n"
         "\n"
         "Program folder in use: "
      << program_folder
      << "\n"
         "\n"
         "Exit status: 0 success, 1 nothing found or a database ended in an error, 2 usage or failure.\n";
}

}  // namespace

// Returns the status as well as printing, so a command can report and leave in one return
// statement.
int Fail(Context& ctx, const std::string& message) {
  ctx.err << "qel: " << message << "\n";
  return kExitFailure;
}

// Ends with the same status as Fail; only the pointer to the command's help is added.
int UsageError(Context& ctx, const std::string& command, const std::string& message) {
  ctx.err << "qel: " << message << " (see 'qel " << command << " --help')\n";
  return kExitFailure;
}

// Looks at every argument, so a "-h" meant as another option's value counts too.
bool WantsHelp(const Args& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

int QelMain(const std::vector<std::string>& argv, const std::string& program_folder, std::ostream& out,
            std::ostream& err, bool progress) {
  std::string home = program_folder;
  size_t i = 0;
  // Stops at the first word that is not a global option and takes it as the command name. An
  // unknown option such as --foo is therefore reported as an unknown command.
  for (; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--home") {
      if (i + 1 >= argv.size()) {
        err << "qel: --home needs a folder\n";
        return kExitFailure;
      }
      home = argv[++i];
    } else if (a.rfind("--home=", 0) == 0) {
      home = a.substr(7);
    } else if (a == "--help" || a == "-h") {
      // Shows the folder from the --home options read so far; one placed after --help is not
      // reached.
      PrintHelp(out, AppFolders::FromProgramFolder(home).program);
      return kExitOk;
    } else if (a == "--version") {
      out << "qel " << QUELSTOR_VERSION << "\n";
      return kExitOk;
    } else {
      break;
    }
  }
  // Without a command the same help goes to the error stream, with the failure status.
  if (i >= argv.size()) {
    PrintHelp(err, AppFolders::FromProgramFolder(home).program);
    return kExitFailure;
  }
  auto it = Commands().find(argv[i]);
  if (it == Commands().end()) {
    err << "qel: unknown command '" << argv[i] << "' (see 'qel --help')\n";
    return kExitFailure;
  }
  Args args(argv.begin() + static_cast<long>(i) + 1, argv.end());
  // --home may also follow the command name.
  for (size_t k = 0; k < args.size(); ++k) {
    // Overrides a --home given before the command. The pair is erased so the command's own parser
    // does not meet it; a --home in last place has no folder to take and stays in args.
    if (args[k] == "--home" && k + 1 < args.size()) {
      home = args[k + 1];
      args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 2);
      break;
    }
  }
  // The folders are worked out only here because home can still change until the loop above ends.
  AppFolders folders = AppFolders::FromProgramFolder(home);
  UseInstalledLanguages(folders, ExecutableFolder());
  // A Status that tests true carries an error.
  if (Status made = MakeProgramFolder(folders.program)) {
    err << "qel: " << made->message << "\n";
    return kExitFailure;
  }
  // What the catalogue tidies on its own behalf (a journal it did not write) is said on stderr.
  SetCatalogueNoticeSink([&err](const std::string& notice) { err << "qel: warning: " << notice << "\n"; });
  // folders is moved into the Context, so code below must go through ctx.
  Context ctx(std::move(folders), out, err, progress);
  const int status = it->second.run(ctx, args);
  // The sink holds a reference to err, so it is removed before the caller, who owns that stream,
  // gets control back.
  SetCatalogueNoticeSink(nullptr);
  return status;
}

}  // namespace quelstor::cli
