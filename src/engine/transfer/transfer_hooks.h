// What export and import tell their caller while they work. Both run on the caller's thread and call
// these between their steps; the window appends the line to its log box and lets its event loop run,
// qel prints it on stderr. Neither `log` nor `progress` is called while the registry lock is held, so
// a handler that runs from inside them may read the registry.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quelstor {

struct TransferHooks {
  std::function<void(const std::string& line)> log;  // one line of the log; may be empty
  std::function<void(int position)> progress;        // import stage 0..7; may be empty
  // Called at the import's steps, also with the registry lock held ("lock taken", "temporary made"
  // after each file put beside its place): for tests that stop an import at a chosen moment. It must
  // neither wait nor touch the catalogue.
  std::function<void(std::string_view moment)> moment;
};

}  // namespace quelstor
