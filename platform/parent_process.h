// The process that started this one: finding it, waiting for its end, and
// ending this process at once when it has gone.
#ifndef PELK_PLATFORM_PARENT_PROCESS_H_
#define PELK_PLATFORM_PARENT_PROCESS_H_

#include <cstdint>

// A handle to the parent process, opened for waiting only, or none. It stays
// open for the rest of the process's life; nothing closes it.
struct ParentHandle {
  bool open = false;
  intptr_t value = 0;
};

// Finds the parent process and opens it for waiting. Returns a handle that is
// not open when the parent cannot be found or opened (most likely it is gone).
ParentHandle OpenParentProcess();

// Blocks until the parent has ended. Returns at once when |parent| is not
// open.
void WaitForProcessEnd(ParentHandle parent);

// Ends every thread of this process at once with exit code 0, without any
// clean-up.
[[noreturn]] void EndProcessNow();

#endif  // PELK_PLATFORM_PARENT_PROCESS_H_
