// Running code that touches memory another process can take away: a mapping
// whose object is shrunk under it faults on its next touch.
#ifndef PELK_PLATFORM_FAULT_GUARD_H_
#define PELK_PLATFORM_FAULT_GUARD_H_

#include <cstddef>

namespace pelk {

struct MemoryRange {
  const void* start = nullptr;
  size_t size = 0;
};

// Puts the guard's bus-error handler in front of the one in force, unless it
// already is. The handler stays for the life of the process, so that a guarded
// call costs no system call; whoever installs a handler later (a crash
// reporter, for one) takes the front, and this puts ours back before it,
// passing on to it what is not ours. One system call; call it before a series
// of RunWithFaultGuard calls. RunWithFaultGuard installs it the first time by
// itself.
void KeepFaultGuardInFront();

// Runs |body(argument)| on the calling thread. A bus error of that thread on
// an address within one of the |count| |ranges| ends |body| at once, and
// the result is false; true when |body| returned. Every other bus error, on
// any thread, goes to the handler that was in place before (the default
// action included). |body| must leave nothing to clean up when it is cut
// short: no objects with destructors, no locks, no allocations. One guarded
// call at a time in the process.
bool RunWithFaultGuard(void (*body)(void* argument), void* argument,
                       const MemoryRange* ranges, size_t count);

}  // namespace pelk

#endif  // PELK_PLATFORM_FAULT_GUARD_H_
