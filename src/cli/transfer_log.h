// The log of qel export and qel import on stderr: every log line as it comes and, on a terminal, a
// progress line below them that the next line replaces.
#pragma once

#include <ostream>
#include <string>

#include "qel.h"
#include "transfer/transfer_hooks.h"

namespace quelstor::cli {

class TransferLog {
 public:
  // `stages`: the last progress position (7 for an import), 0 when the work reports none.
  TransferLog(Context& ctx, int stages) : ctx_(ctx), stages_(stages) {}

  TransferHooks Hooks() {
    TransferHooks hooks;
    hooks.log = [this](const std::string& line) {
      Clear();
      ctx_.err << line << '\n';
      Draw();
    };
    if (stages_ > 0)
      hooks.progress = [this](int position) {
        position_ = position;
        Draw();
      };
    return hooks;
  }

  // Takes the progress line away.
  void Clear() {
    if (drawn_) ctx_.err << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  void Draw() {
    if (!ctx_.progress || stages_ == 0 || position_ <= 0) return;
    ctx_.err << "\r\033[K[" << std::string(static_cast<size_t>(position_), '#')
             << std::string(static_cast<size_t>(stages_ - position_), ' ') << "] " << position_ << "/"
             << stages_ << std::flush;
    drawn_ = true;
  }

  Context& ctx_;
  int stages_;
  int position_ = 0;
  bool drawn_ = false;
};

}  // namespace quelstor::cli
