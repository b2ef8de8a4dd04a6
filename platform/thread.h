// Threads of the process's own, outside CEF's.
#ifndef PELK_PLATFORM_THREAD_H_
#define PELK_PLATFORM_THREAD_H_

#include <cstdint>

namespace pelk {

// Runs |body(argument)| on a new thread with the default stack size and
// attributes, detached: nobody joins it. False when the thread cannot be
// created or detached; the failure is reported, never thrown.
bool StartDetachedThread(void (*body)(void* argument), void* argument);

// Gives the processor to another thread that is ready to run, if any, so a
// wait on another process never holds a core that process needs.
void YieldToOtherThreads();
// Sleeps about |microseconds| (at least a yield).
void SleepMicroseconds(unsigned microseconds);

// Sleeps while the byte at |byte|, in memory shared with another process,
// reads |value|: until a WakeByteWaiters on it from any process that maps
// it, or about |microseconds|, whichever comes first (it may also return
// early). A sleeper that is woken gets a busy core back at once, where a
// yield would wait behind every other ready process. False, at once, where
// processes cannot wake each other at an address (Windows): the caller
// then yields or sleeps.
bool WaitWhileByteIs(const uint8_t* byte, uint8_t value,
                     unsigned microseconds);
// Wakes whoever waits in WaitWhileByteIs on |byte|, after the byte changed.
void WakeByteWaiters(const uint8_t* byte);

}  // namespace pelk

#endif  // PELK_PLATFORM_THREAD_H_
