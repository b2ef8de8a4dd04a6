#include "platform/thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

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

namespace {

// The futex word is the aligned 32 bits around the byte; both processes
// name the same one. Not a private futex: the other side is another process.
uint32_t* FutexWord(const uint8_t* byte) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(byte) &
                                     ~uintptr_t{3});
}

}  // namespace

bool WaitWhileByteIs(const uint8_t* byte, uint8_t value,
                     unsigned microseconds) {
  uint32_t* word = FutexWord(byte);
  const uint32_t seen =
      std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire);
  uint8_t now;
  __builtin_memcpy(&now, reinterpret_cast<const uint8_t*>(&seen) +
                             (byte - reinterpret_cast<const uint8_t*>(word)),
                   1);
  if (now != value)
    return true;
  timespec t{static_cast<time_t>(microseconds / 1000000),
             static_cast<long>(microseconds % 1000000) * 1000};
  // Returns at once when any byte of the word moved since |seen|; a change
  // of the state byte after that comes with a wake.
  syscall(SYS_futex, word, FUTEX_WAIT, seen, &t, nullptr, 0);
  return true;
}

void WakeByteWaiters(const uint8_t* byte) {
  syscall(SYS_futex, FutexWord(byte), FUTEX_WAKE, INT32_MAX, nullptr, nullptr,
          0);
}

}  // namespace pelk
