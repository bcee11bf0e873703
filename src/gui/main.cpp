// quelstor: the window program. Usage: quelstor [--home DIR] [--help] [--version]
// The program folder (qel.ini, lang/, databases/, tmp/) is --home's folder, created when missing;
// without it, the executable's folder when it holds a databases/ folder (a portable copy), else
// $XDG_DATA_HOME/quelstor, as for qel. Nothing inside it is created at start-up.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/app_folders.h"
#include "core/pair_swap.h"
#include "dialogs/stop_notice.h"
#include "kit/program_icon.h"
#include "main_window.h"
#include "pages/index_page.h"
#include "shell/boot.h"
#include "shell/shell_dialogs.h"

namespace {

void PrintHelp(const std::string& program_folder) {
  std::printf(
      "Usage: quelstor [--home DIR]\n"
      "\n"
      "The window of Quelstor: catalogues the files of many disks into small index files and finds\n"
      "them again, also when a disk is not connected. It needs a graphical display; 'qel' does the\n"
      "same work in a terminal, on the same catalogue.\n"
      "\n"
      "Options:\n"
      "  --home DIR  the program folder (databases/, lang/, tmp/, qel.ini), created when missing;\n"
      "              default: the executable's folder when it holds a databases/ folder (a portable\n"
      "              copy), else $XDG_DATA_HOME/quelstor (~/.local/share/quelstor)\n"
      "  --help      this text\n"
      "  --version   the version\n"
      "\n"
      "Program folder in use: %s\n",
      program_folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The options are read before Qt starts, so that --help and --version need no display.
  std::optional<std::string> home;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--home") == 0 && i + 1 < argc) {
      home = argv[++i];
    } else if (std::strncmp(a, "--home=", 7) == 0) {
      home = a + 7;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      PrintHelp(
          quelstor::AppFolders::FromProgramFolder(home ? *home : quelstor::DefaultProgramFolder()).program);
      return 0;
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("quelstor %s\n", QUELSTOR_VERSION);
      return 0;
    } else {
      std::fprintf(stderr,
                   "quelstor: unexpected argument '%s'\nUsage: quelstor [--home DIR] [--help] [--version]\n",
                   a);
      return 2;
    }
  }
  quelstor::AppFolders folders =
      quelstor::AppFolders::FromProgramFolder(home ? *home : quelstor::DefaultProgramFolder());
  quelstor::UseInstalledLanguages(folders, quelstor::ExecutableFolder());
  if (quelstor::Status made = quelstor::MakeProgramFolder(folders.program)) {
    std::fprintf(stderr, "quelstor: %s\n", made->message.c_str());
    return 2;
  }

  // What the catalogue tidies on its own behalf (a journal it did not write) goes to stderr, as any
  // program's warnings do; there is no log file.
  quelstor::SetCatalogueNoticeSink(
      [](const std::string& notice) { std::fprintf(stderr, "quelstor: warning: %s\n", notice.c_str()); });
  QApplication app(argc, argv);
  QApplication::setApplicationName("QEL  2021");
  QApplication::setApplicationVersion(QUELSTOR_VERSION);
  QApplication::setDesktopFileName("quelstor");
  QApplication::setWindowIcon(quelstor::gui::ProgramIcon());

  using namespace quelstor::gui;
  TQELMain main_window(folders);
  // The dialogs are created once, after the main window; they stay hidden until shown modally.
  CreateDatabaseDialogs(main_window);
  main_window.Index()->CreateDeleteDialogs();
  auto* stop_index = new TStopIndexMain(main_window.Texts(), &main_window);
  auto* stop_search = new TStopSearchMain(main_window.Texts(), &main_window);
  main_window.AttachStopNotices(stop_index, stop_search);
  CreateShellDialogs(main_window, quelstor::ExecutableFolder());

  const auto problems = LoadAtStartUp(main_window);
  main_window.show();
  ShowLoadProblems(main_window, problems);
  return app.exec();
}
