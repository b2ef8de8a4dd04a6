#include "platform/thread.h"

#include <windows.h>

#include <new>

namespace pelk {

namespace {

struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

DWORD WINAPI RunThread(void* record) {
  // The thread owns its start record.
  const ThreadStart start = *static_cast<const ThreadStart*>(record);
  delete static_cast<const ThreadStart*>(record);
  start.body(start.argument);
  return 0;
}

}  // namespace

bool StartDetachedThread(void (*body)(void* argument), void* argument) {
  ThreadStart* start = new (std::nothrow) ThreadStart{body, argument};
  if (!start)
    return false;
  HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
  if (!thread) {
    delete start;
    return false;
  }
  // Closing the only handle detaches the thread; it runs on.
  return CloseHandle(thread) != 0;
}

void YieldToOtherThreads() { SwitchToThread(); }

// Sleep's unit is a millisecond, and Sleep(1) may last a whole timer tick:
// shorter sleeps are yields.
void SleepMicroseconds(unsigned microseconds) {
  if (microseconds < 1000)
    SwitchToThread();
  else
    Sleep(microseconds / 1000);
}

// A wait on an address wakes only threads of the same process.
bool WaitWhileByteIs(const uint8_t*, uint8_t, unsigned) { return false; }
void WakeByteWaiters(const uint8_t*) {}

}  // namespace pelk
