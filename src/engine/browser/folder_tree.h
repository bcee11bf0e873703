// The folder tree of one database, built from its folder file (RealName.prt): the nodes of the
// database browser's tree, and the folder path a node stands for.
//
// A top-level node holds a full folder path with its trailing delimiter, exactly as the folder file
// has it; a lower node holds one folder name. The delimiter is the last character of the folder
// file's first line: "\" for catalogues made on Windows, "/" for ours. A folder is placed under the
// current top-level node when that node's path is a prefix of it at a delimiter (a substring test
// would put "/b/a/x/" under "/a/"); otherwise it becomes a top-level node of its own and the new
// current one. Names between the top-level path and the folder that have no folder record of their
// own get a node all the same, so every node's rebuilt path is the folder it shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

struct FolderTreeNode {
  int parent = -1;  // index of the parent node, -1 for a top-level node
  int level = 0;    // 0 for a top-level node
  std::string text;
};

struct FolderTree {
  char delimiter = '/';
  std::vector<FolderTreeNode> nodes;  // in tree order: each node before its children, siblings in order
};

// The tree of a folder file's bytes. Lines end with LF or CR LF; a line without the field separator
// or with nothing after it is left out. Linear in the size of the bytes.
FolderTree BuildFolderTree(std::string_view folder_file);

// The folder a node stands for: the text of its top-level ancestor, then the text of each lower
// ancestor down to the node itself, each followed by the delimiter.
std::string NodePath(const FolderTree& tree, size_t node);

// The tree of a database's folder file in the databases folder. A missing file, or one of 2 bytes
// or less, gives an empty tree; a file that cannot be read or is not a regular file (a FIFO, a
// device, a link: never waited on), an error naming it.
Result<FolderTree> LoadFolderTree(const std::string& databases_folder, std::string_view real_name);

}  // namespace quelstor
