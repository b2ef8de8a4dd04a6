#include "state_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace pelk_hostkit {

namespace {

// The aligned 32 bits around the byte, as the renderer names them too; a
// shared futex, since the waker is another process.
uint32_t* FutexWord(const uint8_t* byte) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(byte) &
                                     ~uintptr_t{3});
}

}  // namespace

bool WaitWhileStateIs(const uint8_t* byte, uint8_t value,
                      std::chrono::microseconds timeout) {
  uint32_t* word = FutexWord(byte);
  const uint32_t seen =
      std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire);
  uint8_t now;
  std::memcpy(&now,
              reinterpret_cast<const uint8_t*>(&seen) +
                  (byte - reinterpret_cast<const uint8_t*>(word)),
              1);
  if (now != value) return true;
  const long long us = timeout.count() > 0 ? timeout.count() : 0;
  timespec t{static_cast<time_t>(us / 1000000),
             static_cast<long>(us % 1000000) * 1000};
  // Returns at once when any byte of the word moved since |seen|; a later
  // change of the state comes with a wake.
  syscall(SYS_futex, word, FUTEX_WAIT, seen, &t, nullptr, 0);
  return true;
}

void WakeStateWaiters(const uint8_t* byte) {
  syscall(SYS_futex, FutexWord(byte), FUTEX_WAKE, INT32_MAX, nullptr, nullptr,
          0);
}

}  // namespace pelk_hostkit
