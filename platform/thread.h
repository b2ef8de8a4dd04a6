// Threads of the process's own, outside CEF's.
#ifndef PELK_PLATFORM_THREAD_H_
#define PELK_PLATFORM_THREAD_H_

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

}  // namespace pelk

#endif  // PELK_PLATFORM_THREAD_H_
