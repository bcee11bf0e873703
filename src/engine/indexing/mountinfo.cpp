/*
 * Turns the text of a mount table into a list of mounts; each line is cut at blanks first and its
 * fields are unescaped afterwards, so an escaped blank cannot split a path.
 */
#include "indexing/mountinfo.h"

#include <charconv>

namespace quelstor {

namespace {

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    if (end > pos) fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return fields;
}

bool ParseDevice(std::string_view text, unsigned& major, unsigned& minor) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  auto a = std::from_chars(text.data(), text.data() + colon, major);
  auto b = std::from_chars(text.data() + colon + 1, text.data() + text.size(), minor);
  // Both numbers must use up their whole part: "98:0" gives 98 and 0, while "98:0x" is refused.
  return a.ec == std::errc() && b.ec == std::errc() && a.ptr == text.data() + colon &&
         b.ptr == text.data() + text.size();
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // "\040" becomes 0*64 + 4*8 + 0 = 32, a blank; an escape cut short by the end of the field is
    // copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
        IsOctal(field[i + 3])) {
      out.push_back(
          static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    auto f = Fields(text.substr(pos, end - pos));
    pos = end + 1;
    // The optional fields vary in number, so the lone "-" is searched from index 6, just after the
    // mount options.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    MountEntry m;
    // A line without "-" leaves dash at f.size() or above, so the second test refuses it too.
    if (f.size() < 5 || dash + 2 >= f.size() || !ParseDevice(f[2], m.major, m.minor)) continue;
    m.mount_point = UnescapeMountField(f[4]);
    m.fstype = UnescapeMountField(f[dash + 1]);
    m.source = UnescapeMountField(f[dash + 2]);
    std::erase_if(mounts, [&](const MountEntry& e) { return e.mount_point == m.mount_point; });
    mounts.push_back(std::move(m));
  }
  return mounts;
}

}  // namespace quelstor
