// What the tests on real loop-mounted disk images share: shell commands, fresh UUIDs, and the
// machine-wide turn they take (loop devices belong to the machine, and ctest runs test processes side
// by side: one that frees a device for a swap must not see another test take it).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace quelstor::testing {

// Runs a shell command quietly; true when it succeeded.
inline bool Sh(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints, without its last line ends.
inline std::string ShOut(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A UUID of the test's own: another test may have images mounted at the same moment.
inline std::string RandomUuid(std::random_device& seed) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string u = "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx";
  for (char& c : u)
    if (c == 'x') c = kHex[seed() % 16];
  return u;
}

// Holds the machine-wide turn of the loop tests for its life.
class LoopTestTurn {
 public:
  LoopTestTurn() : fd_(::open("/tmp/quelstor-loop-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~LoopTestTurn() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  LoopTestTurn(const LoopTestTurn&) = delete;
  LoopTestTurn& operator=(const LoopTestTurn&) = delete;

 private:
  int fd_;
};

}  // namespace quelstor::testing
