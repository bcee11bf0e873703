// Outside text (titles, file and folder names, paths, log lines that carry them) written to a
// terminal. A name may hold any byte but "/" and NUL; written raw, its ESC or BEL bytes are acted on by
// the terminal (a title can then retitle the window, move the cursor or hide the lines after it). On
// a terminal qel shows them as escapes instead; pipes and files get the bytes unchanged.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace quelstor::cli {

// `text` with its control characters as escapes: \a \b \t \n \v \f \r and \e for those, \\ for a
// backslash (so that an escape is never ambiguous), \xHH (lower-case hex) for the other bytes 0x00-0x1F
// and 0x7F, and \xc2\xHH for the C1 controls U+0080-U+009F (the two bytes of their UTF-8 form). Every
// other byte is kept, invalid UTF-8 included: the terminal shows that as it would.
std::string EscapeControls(std::string_view text);

// Whether `out` writes to a terminal: std::cout or std::cerr/std::clog whose descriptor is one, or a
// stream marked by an AsTerminal that is alive.
bool IsTerminal(const std::ostream& out);

// `text` as it may go to `out`: escaped when `out` is a terminal, the same bytes otherwise.
std::string ForStream(const std::ostream& out, std::string_view text);

// Makes `out` count as a terminal while it lives (qel run in-process, as the tests do).
class AsTerminal {
 public:
  explicit AsTerminal(const std::ostream& out);
  ~AsTerminal();
  AsTerminal(const AsTerminal&) = delete;
  AsTerminal& operator=(const AsTerminal&) = delete;

 private:
  const std::ostream& out_;
};

}  // namespace quelstor::cli
