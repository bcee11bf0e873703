/*
 * Decides whether a stream is a terminal and rewrites control bytes for it. ForStream joins the
 * two, escaping or copying the text by what IsTerminal says. AsTerminal keeps a stream's address
 * in a mutex-guarded list that IsTerminal searches before it looks at descriptors.
 */
#include "terminal_text.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <vector>

namespace quelstor::cli {

namespace {

std::mutex g_marked_mu;
std::vector<const std::ostream*> g_marked;

void AppendHex(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up pass the 0x20 test below; as negative chars they
    // would be taken for controls.
    const auto b = static_cast<unsigned char>(text[i]);
    // C2 85 (U+0085) becomes \xc2\x85 and both bytes are consumed. C2 A9 is outside the range, so
    // its bytes are kept, as is a C2 that ends the text.
    if (b == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        AppendHex(out, b);
        AppendHex(out, next);
        ++i;
        continue;
      }
    }
    if (b >= 0x20 && b != 0x7F && b != '\\') {
      out.push_back(static_cast<char>(b));
      continue;
    }
    switch (b) {
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0x1B:
        out += "\\e";
        break;
      default:
        AppendHex(out, b);
        break;
    }
  }
  return out;
}

bool IsTerminal(const std::ostream& out) {
  {
    std::lock_guard<std::mutex> lock(g_marked_mu);
    if (std::find(g_marked.begin(), g_marked.end(), &out) != g_marked.end()) return true;
  }
  const std::streambuf* buf = out.rdbuf();
  // Buffers are compared, not stream objects, so another ostream sharing std::cout's buffer counts
  // as well.
  if (buf && buf == std::cout.rdbuf()) return isatty(STDOUT_FILENO) != 0;
  if (buf && (buf == std::cerr.rdbuf() || buf == std::clog.rdbuf())) return isatty(STDERR_FILENO) != 0;
  return false;
}

std::string ForStream(const std::ostream& out, std::string_view text) {
  return IsTerminal(out) ? EscapeControls(text) : std::string(text);
}

AsTerminal::AsTerminal(const std::ostream& out) : out_(out) {
  std::lock_guard<std::mutex> lock(g_marked_mu);
  g_marked.push_back(&out_);
}

AsTerminal::~AsTerminal() {
  std::lock_guard<std::mutex> lock(g_marked_mu);
  // Removes a single entry: a stream marked twice stays marked until both objects are gone.
  auto it = std::find(g_marked.begin(), g_marked.end(), &out_);
  if (it != g_marked.end()) g_marked.erase(it);
}

}  // namespace quelstor::cli
