#include "platform/thread.h"

#include <windows.h>

namespace pelk {

namespace {

struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

// One thread is started per process, before any other of the process's own,
// so a single start record suffices and nothing is allocated.
ThreadStart start;

DWORD WINAPI RunThread(void* record) {
  const ThreadStart* thread_start = static_cast<const ThreadStart*>(record);
  thread_start->body(thread_start->argument);
  return 0;
}

}  // namespace

bool StartDetachedThread(void (*body)(void* argument), void* argument) {
  start = {body, argument};
  HANDLE thread = CreateThread(nullptr, 0, RunThread, &start, 0, nullptr);
  if (!thread)
    return false;
  // Closing the only handle detaches the thread; it runs on.
  return CloseHandle(thread) != 0;
}

}  // namespace pelk
