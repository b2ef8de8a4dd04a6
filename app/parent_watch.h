// The watch on the parent process: when it ends, this process ends at once
// with exit code 0.
#ifndef PELK_APP_PARENT_WATCH_H_
#define PELK_APP_PARENT_WATCH_H_

#include "platform/parent_process.h"

namespace pelk {

// Exit status of the process when the watch thread cannot be started
// (EX_SOFTWARE of sysexits.h: an internal failure).
constexpr int kParentWatchFailedExitCode = 70;

// The parent's handle, and the detached thread that waits on it: one wait
// without time-out, then the end of the process, after withdrawing the name
// of any mapping that the process made. Without a parent handle the wait
// returns at once. The thread is never joined, so the watch must outlive
// main (a static of main's).
class ParentWatch {
 public:
  explicit ParentWatch(ParentHandle parent) : parent_(parent) {}
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

  // Starts the watch on a new detached thread. False when the thread cannot
  // be created or detached.
  bool Start();

 private:
  // The thread's body.
  [[noreturn]] static void Run(void* watch);

  const ParentHandle parent_;
};

}  // namespace pelk

#endif  // PELK_APP_PARENT_WATCH_H_
