// qel: the command-line tool over the engine. Every command is a function of one context so the tests
// run them in-process, with their own streams and program folder.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/app_folders.h"
#include "shell/table_words.h"

namespace quelstor::cli {

// Exit statuses: 0 success, 1 nothing found / a database ended in an error status, 2 usage or failure.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotFound = 1;
inline constexpr int kExitFailure = 2;

struct Context {
  Context(AppFolders f, std::ostream& o, std::ostream& e, bool p)
      : folders(std::move(f)), words(texts, DisplayFormat::FromCLocale()), out(o), err(e), progress(p) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  AppFolders folders;
  UiText texts;       // built-in English: qel reads no language file
  TableWords words;   // the texts above, numbers and dates by the C library's locale
  std::ostream& out;
  std::ostream& err;
  bool progress = false;  // stderr is a terminal: long work may draw a progress line there
};

using Args = std::vector<std::string>;

// Prints "qel: message" to err and returns kExitFailure.
int Fail(Context& ctx, const std::string& message);
// Prints "qel: message" and a pointer to --help to err and returns kExitFailure.
int UsageError(Context& ctx, const std::string& command, const std::string& message);
bool WantsHelp(const Args& args);

int CmdList(Context& ctx, const Args& args);
int CmdNew(Context& ctx, const Args& args);
int CmdEdit(Context& ctx, const Args& args);
int CmdIndex(Context& ctx, const Args& args);
int CmdSearch(Context& ctx, const Args& args);
int CmdDelete(Context& ctx, const Args& args);
int CmdScheduled(Context& ctx, const Args& args);
int CmdStatus(Context& ctx, const Args& args);
int CmdWatch(Context& ctx, const Args& args);
int CmdExport(Context& ctx, const Args& args);
int CmdImport(Context& ctx, const Args& args);
int CmdCopies(Context& ctx, const Args& args);
int CmdUnique(Context& ctx, const Args& args);
int CmdDuplicates(Context& ctx, const Args& args);
int CmdPreview(Context& ctx, const Args& args);

// Runs qel with argv[1..]; `program_folder` is used when no --home is given. The folder in use is
// created (with its parents) before a command runs.
int QelMain(const std::vector<std::string>& argv, const std::string& program_folder, std::ostream& out,
            std::ostream& err, bool progress);

}  // namespace quelstor::cli
