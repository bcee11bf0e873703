// A program folder with a few registered, indexed databases, for the export and import tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_folders.h"
#include "core/registry.h"
#include "shell/ui_text.h"
#include "test_support.h"
#include "shell/table_words.h"
#include "transfer/transfer_hooks.h"

namespace quelstor::testing {

struct TransferHome {
  TempDir home;
  AppFolders folders = AppFolders::FromProgramFolder(home.folder());
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  std::vector<std::string> log;
  std::vector<int> progress;

  // Registers `count` databases named "db1".."dbN" with RealNames of 13 letters, each indexed (two
  // small index files) unless `indexed` is false, and saves the registry. Row 1 is checked (Active).
  std::vector<TDatabaseEntry> Register(int count, bool indexed = true) {
    std::vector<TDatabaseEntry> rows;
    for (int i = 1; i <= count; ++i) {
      TDatabaseEntry e;
      e.Checked = i == 1;
      e.Number = std::to_string(i);
      e.NameDatabase = "db" + std::to_string(i);
      e.Include = "/data/" + e.NameDatabase + "/[///]";
      e.IncludedFolder = FolderListDisplay(e.Include);
      e.TotalItems = indexed ? "1" : "0";
      e.SizeDatabase = indexed ? "99" : "0";
      e.TimeIndex = indexed ? "0.5s" : "-";
      e.LastUpdate = "1600000000";
      e.Every = "12";
      e.TimeEvery = "1";
      e.StartDate = e.StartTime = "1600000000";
      e.RealName = std::string(12, static_cast<char>('a' + i)) + "z";
      e.ID = "<ABCD-000" + std::to_string(i) + ">";
      e.TypeSheduled = i == 2 ? "1" : "0";
      if (indexed) {
        WriteFile(folders.databases + e.RealName + ".prt", "0[///]/data/" + e.NameDatabase + "/\r\n");
        WriteFile(folders.databases + e.RealName + ".dbt", ";Databases - NOT EDIT - v.2020\r\n0[///]f" +
                                                               std::to_string(i) +
                                                               ".txt[///]a[///]5[///]1600000000\r\n");
      }
      rows.push_back(e);
    }
    EXPECT_FALSE(WriteDataBases(folders.databases, rows));
    return rows;
  }

  TransferHooks Hooks() {
    TransferHooks h;
    h.log = [this](const std::string& line) { log.push_back(line); };
    h.progress = [this](int p) { progress.push_back(p); };
    return h;
  }

  std::string Registry() const { return ReadFile(folders.databases + "Databases.ini"); }

  // Every path below the program folder, relative to it, sorted.
  std::vector<std::string> Tree() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(home.path()))
      out.push_back(std::filesystem::relative(e.path(), home.path()).string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

inline std::string Fixture(const std::string& name) {
  return std::string(QUELSTOR_FIXTURES) + "/transfer/" + name;
}

// Runs a shell command and gives its exit status.
inline int Shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

}  // namespace quelstor::testing
