// quelstor: the window program. Usage: quelstor [--home DIR]
// The program folder (qel.ini, lang/, databases/, tmp/) is the executable's folder unless --home
// names another one. Nothing is created on disk at start-up.
#include <QApplication>
#include <cstdio>
#include <string>

#include "boot.h"
#include "core/app_folders.h"
#include "main_window.h"
#include "shell_dialogs.h"
#include "stop_notice.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("QEL  2021");

  std::string home = quelstor::ExecutableFolder();
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == "--home" && i + 1 < args.size()) {
      home = args[++i].toStdString();
    } else if (args[i].startsWith("--home=")) {
      home = args[i].mid(7).toStdString();
    } else {
      std::fprintf(stderr, "quelstor: unexpected argument '%s'\nUsage: quelstor [--home DIR]\n",
                   args[i].toLocal8Bit().constData());
      return 2;
    }
  }

  using namespace quelstor::gui;
  TQELMain main_window(quelstor::AppFolders::FromProgramFolder(home));
  // The dialogs are created once, after the main window; they stay hidden until shown modally.
  CreateDatabaseDialogs(main_window);
  auto* stop_index = new TStopIndexMain(main_window.Texts(), &main_window);
  auto* stop_search = new TStopSearchMain(main_window.Texts(), &main_window);
  main_window.AttachStopNotices(stop_index, stop_search);
  CreateShellDialogs(main_window, quelstor::ExecutableFolder());

  const auto problems = LoadAtStartUp(main_window);
  main_window.show();
  ShowLoadProblems(main_window, problems);
  return app.exec();
}
