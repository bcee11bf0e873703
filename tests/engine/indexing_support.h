// Helpers of the indexing tests: small trees on disk, reading an index back, a fake disk inventory.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../fake_inventory.h"
#include "core/app_folders.h"
#include "format/index_format.h"
#include "test_support.h"

namespace quelstor::testing {

namespace fs = std::filesystem;

// Builds a tree from lines: "dir/" makes a folder, "name -> target" a symbolic link, anything else a
// file holding its own path.
inline void MakeTree(const fs::path& root, const std::vector<std::string>& lines) {
  fs::create_directories(root);
  for (const auto& l : lines) {
    auto arrow = l.find(" -> ");
    if (arrow != std::string::npos) {
      fs::create_directories((root / l.substr(0, arrow)).parent_path());
      fs::create_directory_symlink(l.substr(arrow + 4), root / l.substr(0, arrow));
    } else if (l.back() == '/') {
      fs::create_directories(root / l);
    } else {
      WriteFile(root / l, l);
    }
  }
}

struct IndexLine {
  int folder;
  std::string name;
  char type;
  int64_t size;
  int64_t modified;
};

struct IndexFiles {
  std::string item_bytes, folder_bytes;
  std::vector<std::string> folders;  // paths, by folder number
  std::vector<IndexLine> items;

  // "full/path type" per item record, in file order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(folders.at(i.folder) + i.name + " " + i.type);
    return out;
  }
  std::set<std::string> EntrySet() const {
    auto e = Entries();
    return {e.begin(), e.end()};
  }
};

// Splits CR LF lines; a line ending in a bare LF or an unterminated last line fails the test.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "unterminated last line";
    if (end == std::string::npos) break;
    std::string line = bytes.substr(pos, end - pos);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line break inside a record: " << line;
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

// Reads both files and checks what every reader relies on: the header, folder numbers 0, 1, 2, ...
// by line, item folder numbers never decreasing and always having their folder record, and within a
// folder every file record before every folder record.
inline IndexFiles ReadIndex(const std::string& databases, const std::string& real_name) {
  IndexFiles f;
  f.item_bytes = ReadFile(ItemFilePath(databases, real_name));
  f.folder_bytes = ReadFile(FolderFilePath(databases, real_name));
  auto folder_lines = CrLfLines(f.folder_bytes);
  for (size_t k = 0; k < folder_lines.size(); ++k) {
    std::string prefix = std::to_string(k) + std::string(kFieldSep);
    EXPECT_EQ(folder_lines[k].rfind(prefix, 0), 0u) << folder_lines[k];
    f.folders.push_back(folder_lines[k].substr(prefix.size()));
  }
  auto item_lines = CrLfLines(f.item_bytes);
  EXPECT_FALSE(item_lines.empty());
  if (item_lines.empty()) return f;
  EXPECT_EQ(item_lines[0], kItemFileHeader);
  int last_folder = 0;
  bool folders_begun = false;
  for (size_t k = 1; k < item_lines.size(); ++k) {
    ItemRecord r;
    EXPECT_TRUE(ParseItemLine(item_lines[k], r)) << item_lines[k];
    IndexLine l{std::stoi(std::string(r.folder_number)), std::string(r.name), r.type,
                std::stoll(std::string(r.size)), std::stoll(std::string(r.modified))};
    EXPECT_GE(l.folder, last_folder) << "folder numbers decrease at " << item_lines[k];
    EXPECT_LT(static_cast<size_t>(l.folder), f.folders.size()) << "no folder record for " << item_lines[k];
    if (l.folder != last_folder) folders_begun = false;
    bool is_folder = l.type == 'f' || l.type == 'F';
    EXPECT_FALSE(folders_begun && !is_folder) << "a file after a folder at " << item_lines[k];
    folders_begun = folders_begun || is_folder;
    last_folder = l.folder;
    f.items.push_back(l);
  }
  return f;
}

// Removes a tree whose paths may be longer than the kernel takes, one descriptor-relative step at a time.
inline void RemoveBelow(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* d = fdopendir(fd)) {
      std::vector<std::string> names;
      while (dirent* e = readdir(d))
        if (std::string n = e->d_name; n != "." && n != "..") names.push_back(n);
      for (const auto& n : names)
        if (unlinkat(dirfd(d), n.c_str(), 0) != 0) RemoveBelow(dirfd(d), n.c_str());
      closedir(d);
    } else {
      close(fd);
    }
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace quelstor::testing
