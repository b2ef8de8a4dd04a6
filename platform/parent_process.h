// The process that started this one: finding it, waiting for its end, and
// ending this process at once when it has gone.
#ifndef PELK_PLATFORM_PARENT_PROCESS_H_
#define PELK_PLATFORM_PARENT_PROCESS_H_

#include <cstdint>

namespace pelk {

// A way to wait for the parent's end, or none. |value| is a handle opened
// for waiting only, or a platform's mark for another way of waiting; it stays
// valid for the rest of the process's life and nothing closes it.
// |process_id| is the parent's id as it was found.
struct ParentHandle {
  bool open = false;
  intptr_t value = 0;
  intptr_t process_id = 0;
};

// Finds the parent process and sets up the wait for its end. Must run on the
// main thread before any other thread exists. Returns a handle that is not
// open when the parent is known to be gone or cannot be opened.
ParentHandle OpenParentProcess();

// Blocks until the parent has ended. Returns at once when |parent| is not
// open. Runs on the watch thread.
void WaitForProcessEnd(ParentHandle parent);

// Ends every thread of this process at once with exit code 0, without any
// clean-up.
[[noreturn]] void EndProcessNow();

}  // namespace pelk

#endif  // PELK_PLATFORM_PARENT_PROCESS_H_
