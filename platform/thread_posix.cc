#include "platform/thread.h"

#include <pthread.h>

namespace pelk {

namespace {

struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

// One thread is started per process, before any other of the process's own,
// so a single start record suffices and nothing is allocated.
ThreadStart start;

void* RunThread(void* record) {
  const ThreadStart* thread_start = static_cast<const ThreadStart*>(record);
  thread_start->body(thread_start->argument);
  return nullptr;
}

}  // namespace

bool StartDetachedThread(void (*body)(void* argument), void* argument) {
  start = {body, argument};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, RunThread, &start) != 0)
    return false;
  return pthread_detach(thread) == 0;
}

}  // namespace pelk
