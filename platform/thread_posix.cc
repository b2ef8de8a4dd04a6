#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <new>

namespace pelk {

namespace {

struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

void* RunThread(void* record) {
  // The thread owns its start record.
  const ThreadStart start = *static_cast<const ThreadStart*>(record);
  delete static_cast<const ThreadStart*>(record);
  start.body(start.argument);
  return nullptr;
}

}  // namespace

bool StartDetachedThread(void (*body)(void* argument), void* argument) {
  ThreadStart* start = new (std::nothrow) ThreadStart{body, argument};
  if (!start)
    return false;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, RunThread, start) != 0) {
    delete start;
    return false;
  }
  return pthread_detach(thread) == 0;
}

void YieldToOtherThreads() { sched_yield(); }

void SleepMicroseconds(unsigned microseconds) {
  timespec t{static_cast<time_t>(microseconds / 1000000),
             static_cast<long>(microseconds % 1000000) * 1000};
  nanosleep(&t, nullptr);
}

}  // namespace pelk
