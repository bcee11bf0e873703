// Running qel in-process on a temporary program folder, for the command-line tests.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/display_format.h"
#include "shell/table_words.h"
#include "core/registry.h"
#include "qel.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor::testing {

struct QelRun {
  int rc;
  std::string out, err;
};

// `qel --home <home> args...`, with the executable's folder somewhere that holds no program folder.
inline QelRun Qel(const std::string& home, std::vector<std::string> args) {
  std::ostringstream out, err;
  args.insert(args.begin(), {"--home", home});
  const int rc = cli::QelMain(args, "/nonexistent/", out, err, false);
  return {rc, out.str(), err.str()};
}

inline QelRun Qel(const TempDir& home, std::vector<std::string> args) {
  return Qel(home.folder(), std::move(args));
}

// The rows of the registry in `home`'s databases folder; none (and a failure) when it cannot be read.
inline std::vector<TDatabaseEntry> RegistryRows(const TempDir& home) {
  UiText texts;
  auto load = ReadDataBases(home.folder() + "databases/", TableWords(texts));
  EXPECT_TRUE(load);
  return load ? load->rows : std::vector<TDatabaseEntry>{};
}

}  // namespace quelstor::testing
