/*
 * Runs QelMain on the arguments after the program name, with progress on only when stderr is a
 * terminal.
 */
#include <unistd.h>

#include <clocale>
#include <iostream>

#include "qel.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  int rc =
      quelstor::cli::QelMain(args, quelstor::DefaultProgramFolder(), std::cout, std::cerr, isatty(2) != 0);
  std::cout.flush();
  return rc;
}
