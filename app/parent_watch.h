// The watch on the parent process: when it ends, this process ends at once
// with exit code 0.
#ifndef PELK_APP_PARENT_WATCH_H_
#define PELK_APP_PARENT_WATCH_H_

#include "platform/parent_process.h"

namespace pelk {

// Exit status of the process when the watch thread cannot be started
// (EX_SOFTWARE of sysexits.h: an internal failure).
constexpr int kParentWatchFailedExitCode = 70;

// The parent's handle, owned by the detached thread that waits on it: one
// wait without time-out, then the end of the process, after withdrawing the
// name of any mapping that the process made. Without a parent handle the
// wait returns at once.
class ParentWatch {
 public:
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

  // Starts the watch of |parent| on a new detached thread. False when the
  // watch or its thread cannot be made, or the thread cannot be detached.
  static bool Start(ParentHandle parent);

 private:
  explicit ParentWatch(ParentHandle parent) : parent_(parent) {}

  // The thread's body: never returns, so the watch is never deleted.
  [[noreturn]] static void Run(void* watch);

  const ParentHandle parent_;
};

}  // namespace pelk

#endif  // PELK_APP_PARENT_WATCH_H_
