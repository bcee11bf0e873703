// libFuzzer target for the readers of import archives: the ZIP reader with its entry checks, the
// archive's registry of either generation and the v5 conversions.
//
// The first byte picks the reader, the rest is its input. An archive is imported into a program
// folder of its own; afterwards nothing may exist beside the databases folder (tmp and the import's
// work folder are gone), no file may have appeared outside the program folder, and the databases
// folder may hold only the registry, its lock, index files and a readme: never a journal, a
// temporary or any other name the catalogue keeps for itself.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/display_format.h"
#include "scratch_folder.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"
#include "transfer/import_archive.h"
#include "transfer/v5_convert.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Root() {
  static const fs::path root = fs::path(quelstor::fuzz::ScratchFolder()).parent_path();
  return root;
}

void ImportOne(std::string_view bytes) {
  const fs::path home = Root() / "home";
  fs::remove_all(home);
  fs::create_directories(home / "databases");
  const fs::path archive = Root() / "input.exp";
  std::ofstream(archive, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  static const quelstor::UiText texts;

  static const quelstor::TableWords words(texts);
  const auto folders = quelstor::AppFolders::FromProgramFolder(home.string());
  quelstor::ImportArchive(folders, archive.string(), words, {});

  for (const auto& e : fs::directory_iterator(home))
    if (e.path().filename() != "databases") std::abort();  // tmp left behind, or a file beside it
  for (const auto& e : fs::directory_iterator(Root()))
    if (e.path().filename() != "home" && e.path().filename() != "input.exp") std::abort();
  for (const auto& e : fs::recursive_directory_iterator(home / "databases")) {
    if (e.is_symlink() || e.is_directory()) std::abort();  // only plain files are ever moved in
    const std::string name = e.path().filename().string();
    if (name == "Databases.ini" || name == "Databases.lock") continue;
    auto ends = [&](std::string_view tail) {
      return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::string lower = name.substr(0, 6);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!ends(".prt") && !ends(".dbt") && lower != "readme") std::abort();
    if (name[0] == '.' || ends(".swap") || quelstor::IsTemporaryName(name)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const quelstor::UiText texts;
  static const quelstor::TableWords words(texts);
  switch (data[0] % 4) {
    case 0:
      ImportOne(input);
      break;
    case 1:
      quelstor::ParseArchiveRegistry(input, quelstor::IsCurrentGeneration(input) ? false : true, words);
      break;
    case 2:
      quelstor::ParseArchiveRegistry(quelstor::ReencodeV5Text(input), true, words);
      break;
    case 3: {
      const std::string text = quelstor::ReencodeV5Text(input);
      quelstor::ConvertV5Prt(text);
      quelstor::ConvertV5Dbt(text);
      break;
    }
  }
  return 0;
}
