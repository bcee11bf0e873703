/*
 * Parses a folder file into a tree and rebuilds paths from it. BuildFolderTree takes the delimiter
 * from the first line and feeds each path to a TreeBuilder, whose Finish flattens the nodes into
 * tree order; NodePath then climbs the parent indexes. The builder's lookup tables view the file's
 * bytes, which must outlive it, while the finished tree owns its texts.
 */
#include "browser/folder_tree.h"

#include <cerrno>
#include <functional>
#include <unordered_map>

#include "core/app_folders.h"
#include "core/catalogue_file.h"
#include "format/index_format.h"

namespace quelstor {

namespace {

// A node while the tree grows: children in the order they were first met.
struct Growing {
  std::string text;
  std::vector<int> children;
};

// The parent is part of the key, so equal names under different parents stay separate nodes.
struct ChildKey {
  int parent;
  std::string_view name;
  bool operator==(const ChildKey&) const = default;
};

struct ChildKeyHash {
  size_t operator()(const ChildKey& k) const {
    return std::hash<std::string_view>{}(k.name) * 31 + static_cast<size_t>(k.parent);
  }
};

// Add is called for each folder in file order, then Finish once, because it moves the texts out of
// the nodes.
class TreeBuilder {
 public:
  explicit TreeBuilder(char delim) : delim_(delim) {}

  void Add(std::string_view folder) {
    // With "/a/" current, "/a/b/c/" leaves "b/c" and gives nodes b and c; a later "/a/b/" finds b
    // again and adds nothing.
    if (current_ >= 0 && Under(folder, nodes_[static_cast<size_t>(current_)].text)) {
      const std::string& top = nodes_[static_cast<size_t>(current_)].text;
      std::string_view rest = folder.substr(top.size());
      // Under "/a", the rest of "/a/b/" is "/b/"; its first delimiter must go or an empty name
      // would come first.
      if (top.back() != delim_) rest.remove_prefix(1);  // a top-level path without its delimiter
      if (!rest.empty() && rest.back() == delim_) rest.remove_suffix(1);
      int node = current_;
      for (;;) {
        const size_t at = rest.find(delim_);
        node = Child(node, rest.substr(0, at));
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
      }
      return;
    }
    // A top-level path met again becomes current once more instead of getting a second node.
    auto it = roots_.find(folder);
    if (it != roots_.end()) {
      current_ = it->second;
      return;
    }
    current_ = NewNode(folder);
    roots_.emplace(folder, current_);
    top_.push_back(current_);
  }

  // The nodes in tree order with their levels.
  FolderTree Finish() {
    FolderTree tree;
    tree.delimiter = delim_;
    tree.nodes.reserve(nodes_.size());
    struct Step {
      int node, parent, level;
    };
    std::vector<Step> stack;
    // Pushed in reverse, here and for children, so that the first sibling is popped first.
    for (auto t = top_.rbegin(); t != top_.rend(); ++t) stack.push_back({*t, -1, 0});
    while (!stack.empty()) {
      const Step s = stack.back();
      stack.pop_back();
      const int index = static_cast<int>(tree.nodes.size());
      Growing& g = nodes_[static_cast<size_t>(s.node)];
      tree.nodes.push_back({s.parent, s.level, std::move(g.text)});
      for (auto c = g.children.rbegin(); c != g.children.rend(); ++c)
        stack.push_back({*c, index, s.level + 1});
    }
    return tree;
  }

 private:
  // `folder` lies below `top`: `top` is a prefix of it that ends at a delimiter.
  bool Under(std::string_view folder, std::string_view top) const {
    // The size test also keeps folder[top.size()] in range. "/a" is not above "/ab/", where "b"
    // stands at that position.
    if (folder.size() <= top.size() || folder.substr(0, top.size()) != top) return false;
    return top.back() == delim_ || folder[top.size()] == delim_;
  }

  int NewNode(std::string_view text) {
    nodes_.push_back({std::string(text), {}});
    return static_cast<int>(nodes_.size() - 1);
  }

  int Child(int parent, std::string_view name) {
    auto it = children_.find({parent, name});
    if (it != children_.end()) return it->second;
    const int node = NewNode(name);
    // Looked up by index only after NewNode, whose push_back may move the nodes.
    nodes_[static_cast<size_t>(parent)].children.push_back(node);
    children_.emplace(ChildKey{parent, name}, node);
    return node;
  }

  char delim_;
  std::vector<Growing> nodes_;  // keys below view the bytes of the folder file, not these texts
  std::vector<int> top_;
  std::unordered_map<std::string_view, int> roots_;
  std::unordered_map<ChildKey, int, ChildKeyHash> children_;
  int current_ = -1;
};

}  // namespace

FolderTree BuildFolderTree(std::string_view bytes) {
  std::string_view line;
  if (!TakeIndexLine(bytes, line) || line.empty()) return {};
  // The do loop below starts with this same line, so the first record is added too.
  TreeBuilder builder(line.back());
  FolderRecord rec;
  do {
    if (SplitFolderLine(line, rec) && !rec.path.empty()) builder.Add(rec.path);
  } while (TakeIndexLine(bytes, line));
  return builder.Finish();
}

std::string NodePath(const FolderTree& tree, size_t node) {
  std::vector<size_t> chain;
  for (int n = static_cast<int>(node); n >= 0; n = tree.nodes[static_cast<size_t>(n)].parent)
    chain.push_back(static_cast<size_t>(n));
  std::string path = tree.nodes[chain.back()].text;
  // Only the lower names gain a delimiter: "/a/", b and c give "/a/b/c/".
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    path += tree.nodes[*it].text;
    path += tree.delimiter;
  }
  return path;
}

Result<FolderTree> LoadFolderTree(const std::string& databases_folder, std::string_view real_name) {
  auto bytes = ReadCatalogueFile(FolderFilePath(databases_folder, real_name));
  if (!bytes) {
    if (bytes.error().code == ENOENT) return FolderTree{};
    return bytes.error();
  }
  if (bytes->size() <= 2) return FolderTree{};
  return BuildFolderTree(*bytes);
}

}  // namespace quelstor
