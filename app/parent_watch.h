// The watch on the parent process: when it ends, this process ends at once
// with exit code 0.
#ifndef PELK_APP_PARENT_WATCH_H_
#define PELK_APP_PARENT_WATCH_H_

#include "platform/parent_process.h"

namespace pelk {

// Exit status of the process when the watch thread cannot be started
// (EX_SOFTWARE of sysexits.h: an internal failure).
constexpr int kParentWatchFailedExitCode = 70;

// Body of the watch thread: one wait without time-out, then the end of the
// process, after withdrawing the name of any mapping that the process made.
// Without a parent handle the wait returns at once.
[[noreturn]] void ParentWatch(ParentHandle parent);

// Runs ParentWatch on a new detached thread. False when the thread cannot be
// created or detached.
bool StartParentWatch(ParentHandle parent);

}  // namespace pelk

#endif  // PELK_APP_PARENT_WATCH_H_
