// Writes the name index of an index pair that was written without one (bench/index_files.py
// replicate makes such pairs): the item file's lines and the folder file's lines through the same
// builder the index writer feeds, the stamps of the two files recorded, so a search uses it.
//
// usage: make_name_index DATABASES_FOLDER REALNAME
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "format/name_index_format.h"
#include "indexing/name_index_builder.h"

using namespace quelstor;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Stamp(const std::string& path, PairFileStamp& stamp) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = StampOf(fd, stamp);
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATABASES_FOLDER REALNAME\n", argv[0]);
    return 2;
  }
  std::string base = argv[1];
  if (base.back() != '/') base.push_back('/');
  base += argv[2];
  const std::string items = Slurp(base + ".dbt"), folders = Slurp(base + ".prt");
  PairFileStamp item_stamp, folder_stamp;
  if (items.empty() || !Stamp(base + ".dbt", item_stamp) || !Stamp(base + ".prt", folder_stamp)) {
    std::fprintf(stderr, "%s: cannot read the pair\n", base.c_str());
    return 1;
  }
  NameIndexBuilder builder;
  // Whole lines, about a megabyte at a time, as the writer hands them over.
  for (size_t at = 0; at < items.size();) {
    size_t end = std::min(items.size(), at + (size_t{1} << 20));
    const size_t nl = items.find('\n', end == items.size() ? end - 1 : end);
    end = nl == std::string::npos ? items.size() : nl + 1;
    builder.Lines(at, items.substr(at, end - at));
    at = end;
  }
  // The folders after the items: the items' (folder, block) pairs wait for them, which takes less
  // memory than keeping every folder's path until its items come.
  for (size_t at = 0; at < folders.size();) {
    const size_t nl = folders.find('\n', at);
    const size_t end = nl == std::string::npos ? folders.size() : nl + 1;
    builder.Folder(at, std::string_view(folders).substr(at, end - at));
    at = end;
  }
  const std::string path = base + std::string(kNameIndexExt);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    return 1;
  }
  if (Status st = builder.Write(fd, path, item_stamp, folder_stamp)) {
    std::fprintf(stderr, "%s\n", st->message.c_str());
    return 1;
  }
  close(fd);
  return 0;
}
