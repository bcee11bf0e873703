// A scratch folder for one fuzzing or replay process, under /dev/shm when there is one (the targets
// write files for every input), removed when the process exits normally: replays run in every test
// run and must not leave folders behind.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quelstor::fuzz {

// The folder, with a trailing "/".
inline const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string* folder = [] {
    const std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string templ = base + "/quelstor-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(ScratchFolder()).parent_path()); });
    return new std::string(templ + "/");
  }();
  return *folder;
}

}  // namespace quelstor::fuzz
