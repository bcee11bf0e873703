// Following the mount table without polling it on a timer: the kernel marks /proc/self/mountinfo with
// POLLPRI (and POLLERR) once after every mount, unmount or move in this mount namespace, so a process
// sleeps in poll() until something changed and then reads the table afresh (disk_inventory.h). This is
// what libmount's kernel monitor does too; doing it here costs no library at the start of every qel.
//
// The descriptor suits an event loop as it is (a QSocketNotifier of type Exception), or Wait() below.
// Each change is reported once; several changes close together may be reported as one.
#pragma once

#include <string>

#include "core/result.h"

namespace quelstor {

class MountTableWatch {
 public:
  // Opens the mount table; `path` is for tests that stand in another file.
  static Result<MountTableWatch> Open(const std::string& path = "/proc/self/mountinfo");

  MountTableWatch(MountTableWatch&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  MountTableWatch& operator=(MountTableWatch&& other) noexcept;
  MountTableWatch(const MountTableWatch&) = delete;
  MountTableWatch& operator=(const MountTableWatch&) = delete;
  ~MountTableWatch();

  // The descriptor to poll for POLLPRI.
  int fd() const { return fd_; }

  enum class Event { kChanged, kTimeout, kWoken, kError };
  // Sleeps until the table changes (kChanged), `timeout_ms` passes (-1: no limit; 0: only looks), or
  // `wake_fd` (when >= 0) becomes readable (kWoken; a change seen at the same time wins). A signal
  // that interrupts the sleep gives kTimeout, so the caller looks at its own flags.
  Event Wait(int timeout_ms, int wake_fd = -1);

  // Whether the table changed since the last look, without sleeping.
  bool Changed() { return Wait(0) == Event::kChanged; }

 private:
  explicit MountTableWatch(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace quelstor
