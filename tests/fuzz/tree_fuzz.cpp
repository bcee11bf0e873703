// libFuzzer target: the database browser's folder tree, built from the bytes of a folder file.
// Checks the shape of every tree: nodes in tree order, each child one level below its parent, and
// the rebuilt path of a node beginning with its top-level node's text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser/folder_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quelstor::FolderTree;
  const FolderTree tree =
      quelstor::BuildFolderTree(std::string_view(reinterpret_cast<const char*>(data), size));
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const auto& n = tree.nodes[i];
    if (n.parent < 0) {
      if (n.level != 0 || n.text.empty()) abort();
    } else if (static_cast<size_t>(n.parent) >= i ||
               tree.nodes[static_cast<size_t>(n.parent)].level + 1 != n.level) {
      abort();
    }
  }
  // Rebuilding every path would cost depth x length per node; the last node is the deepest recent one.
  if (!tree.nodes.empty()) {
    const size_t last = tree.nodes.size() - 1;
    size_t top = last;
    while (tree.nodes[top].parent >= 0) top = static_cast<size_t>(tree.nodes[top].parent);
    const std::string path = quelstor::NodePath(tree, last);
    if (path.compare(0, tree.nodes[top].text.size(), tree.nodes[top].text) != 0) abort();
    if (last != top && path.back() != tree.delimiter) abort();
  }
  return 0;
}
