/*
 * Finds the desktop's thumbnailer programs and runs one on a file. Load fills two tables, the
 * entries and a map from extension to MIME type; For goes from a name's extension to its type and
 * then to an entry; Make builds the arguments, runs the program in a child process and hands its
 * output file to MakePreviewOfBytes. What For returns points into `entries`, so that vector must
 * not change while the pointer is in use.
 */
#include "previews/maker/thumbnailers.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quelstor {

namespace {

// The casts matter: isspace is undefined for negative values, which a plain char above 127 can
// have. The result is a view into `s`.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass unaltered.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A file that cannot be opened gives an empty string, just as an empty one does; the callers treat
// both alike.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

// Keys count only inside the wanted group. A repeated Exec replaces the earlier one, while
// repeated MimeType lines add up.
std::optional<ThumbnailerEntry> ParseThumbnailerEntry(std::string_view text) {
  ThumbnailerEntry e;
  bool in_group = false;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any other group header turns this off again, so the keys of later groups are not taken for
      // this entry's.
      in_group = line == "[Thumbnailer Entry]";
      continue;
    }
    // Split at the first "=", so a command line may itself contain others.
    const size_t eq = line.find('=');
    if (!in_group || eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (key == "TryExec") e.try_exec = value;
    if (key == "Exec") e.exec = value;
    if (key == "MimeType") {
      std::string_view rest = value;
      while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string_view type = Trim(rest.substr(0, semi));
        if (!type.empty()) e.mime_types.emplace_back(Lower(type));
        rest.remove_prefix(semi == std::string_view::npos ? rest.size() : semi + 1);
      }
    }
  }
  if (e.exec.empty() || e.mime_types.empty()) return std::nullopt;
  return e;
}

// A line "50:video/mp4:*.mp4" gives "mp4" -> "video/mp4". Globs that are not a plain "*." and
// extension are skipped.
std::map<std::string, std::string> ParseMimeGlobs(std::string_view globs2) {
  std::map<std::string, std::string> types;
  std::map<std::string, int> weights;
  while (!globs2.empty()) {
    const size_t nl = globs2.find('\n');
    std::string_view line = globs2.substr(0, nl);
    globs2.remove_prefix(nl == std::string_view::npos ? globs2.size() : nl + 1);
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(':'), b = a == std::string_view::npos ? a : line.find(':', a + 1);
    if (b == std::string_view::npos) continue;
    const std::string_view type = line.substr(a + 1, b - a - 1);
    std::string_view glob = line.substr(b + 1);
    glob = glob.substr(0, glob.find(':'));  // flags and case-sensitivity after a third colon
    if (glob.size() < 3 || glob.substr(0, 2) != "*." ||
        glob.find_first_of("*?[", 2) != std::string_view::npos)
      continue;
    int weight = 0;
    for (char c : line.substr(0, a))
      weight = std::isdigit(static_cast<unsigned char>(c)) ? weight * 10 + (c - '0') : weight;
    const std::string ext = Lower(glob.substr(2));
    auto w = weights.find(ext);
    // Only a strictly greater weight replaces a type, so among equals the first line stays.
    if (w == weights.end() || weight > w->second) {
      weights[ext] = weight;
      types[ext] = Lower(type);
    }
  }
  return types;
}

std::string FileUri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(hex[c >> 4]);
      uri.push_back(hex[c & 15]);
    }
  }
  return uri;
}

// Codes are replaced while the words are being split, so blanks or quotes in the file's path never
// split an argument: with the input "/a b", `tool %i` gives two words, "tool" and "/a b".
std::vector<std::string> ThumbnailerArgv(std::string_view exec, const std::string& input,
                                         const std::string& output, int size) {
  std::vector<std::string> argv;
  std::string word;
  // `in_word` is kept apart from `word` being empty, so that "" in the command line still yields
  // an empty argument.
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) argv.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else if (c == '%' && i + 1 < exec.size()) {
      // An unknown code is dropped, though it still counts as part of a word; a lone % at the very
      // end is kept as it is.
      const char f = exec[++i];
      in_word = true;
      if (f == 'i')
        word += input;
      else if (f == 'u')
        word += FileUri(input);
      else if (f == 'o')
        word += output;
      else if (f == 's')
        word += std::to_string(size);
      else if (f == '%')
        word += '%';
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) argv.push_back(std::move(word));
  return argv;
}

Thumbnailers Thumbnailers::Load(const std::string& folder, const std::string& globs2) {
  Thumbnailers t;
  t.types = ParseMimeGlobs(ReadText(globs2));
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives no entries instead of an exception.
  for (const auto& f : std::filesystem::directory_iterator(folder, ec)) {
    if (f.path().extension() != ".thumbnailer") continue;
    auto e = ParseThumbnailerEntry(ReadText(f.path().string()));
    if (!e) continue;
    if (!e->try_exec.empty() && access(e->try_exec.c_str(), X_OK) != 0) continue;
    t.entries.push_back(std::move(*e));
  }
  return t;
}

// "clip.MP4" is looked up as "mp4", and the first entry listing that type exactly wins.
const ThumbnailerEntry* Thumbnailers::For(std::string_view name) const {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  auto type = types.find(Lower(name.substr(dot + 1)));
  if (type == types.end()) return nullptr;
  for (const ThumbnailerEntry& e : entries)
    for (const std::string& m : e.mime_types)
      if (m == type->second) return &e;
  return nullptr;
}

// A program that is not found, fails, runs too long or writes nothing gives kNotPicture;
// kUnreadable is set here only when the temporary folder cannot be made.
MadePreview Thumbnailers::Make(const ThumbnailerEntry& entry, const std::string& path, int timeout_ms) const {
  MadePreview none;
  none.state = PreviewState::kNotPicture;
  std::string folder = (std::filesystem::temp_directory_path() / "quelstor-thumb-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in `folder` itself, so the paths derived from it
  // must come afterwards.
  if (!mkdtemp(folder.data())) {
    none.state = PreviewState::kUnreadable;
    return none;
  }
  const std::string output = folder + "/preview.png";
  const std::vector<std::string> args = ThumbnailerArgv(entry.exec, path, output, kPreviewLongest);
  if (args.empty()) {
    std::filesystem::remove_all(folder);
    return none;
  }
  // The program is found before the fork: the child of a process with threads does no more than
  // open, dup2, chdir and exec.
  std::string program = args[0];
  // A name with a slash is used as it is; a bare one is searched for along PATH, the first
  // executable match winning, since execv does no search of its own.
  if (program.find('/') == std::string::npos) {
    const char* paths = getenv("PATH");
    std::string_view rest = paths ? paths : "/usr/bin:/bin";
    program.clear();
    while (program.empty() && !rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string candidate = std::string(rest.substr(0, colon)) + "/" + args[0];
      if (access(candidate.c_str(), X_OK) == 0) program = candidate;
      rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
    }
    if (program.empty()) {
      std::filesystem::remove_all(folder);
      return none;
    }
  }
  // The pointers lead into the strings of `args`, which must stay untouched until the exec; execv
  // needs the closing null.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: its own process group (killed as one on a timeout), nothing to read, nothing shown.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    // _exit, not exit: the child must not run the parent's exit handlers or flush its copied stdio
    // buffers.
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  if (pid > 0) {
    setpgid(pid, pid);  // also here: a kill before the child ran its own call still reaches the group
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // WNOHANG returns 0 while the child still runs, so this looks every 10 ms until it ends or the
    // deadline passes.
    while (!ended) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        ended = true;
      } else if (r < 0) {
        break;
      } else if (std::chrono::steady_clock::now() >= deadline) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        // Reaps the killed child so that no zombie remains. `ended` stays false, so a half-written
        // output is not used.
        waitpid(pid, &status, 0);
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  MadePreview made = none;
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    const std::string bytes = ReadText(output);
    if (!bytes.empty()) made = MakePreviewOfBytes(bytes);
  }
  std::filesystem::remove_all(folder);
  // The program's output may itself be a JPEG with an embedded thumbnail, which would set this
  // flag although no camera's thumbnail of `path` was used.
  made.from_embedded = false;
  return made;
}

}  // namespace quelstor
