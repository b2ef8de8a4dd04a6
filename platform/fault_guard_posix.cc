#include "platform/fault_guard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>

#include <atomic>

namespace pelk {

namespace {

struct Guard {
  sigjmp_buf jump;
  const MemoryRange* ranges;
  size_t count;
  pthread_t thread;
};

// The one guard in force, the handler that ours stands in front of, and
// whether ours has been installed at all.
std::atomic<Guard*> active_guard{nullptr};
struct sigaction previous_action;
std::atomic<bool> installed{false};

// Set while this thread hands a fault on. A handler installed after ours
// that hands on to its own predecessor (ours, until ours went back in front)
// would otherwise bring the fault back here without end.
__attribute__((tls_model("initial-exec"))) thread_local bool passing_on =
    false;

bool InRanges(const Guard& guard, const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  for (size_t i = 0; i < guard.count; ++i) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(guard.ranges[i].start);
    if (at >= start && at - start < guard.ranges[i].size)
      return true;
  }
  return false;
}

// The default action (an ignored fault would only recur): restored, it
// takes a fault when the instruction runs again, and a sent signal when it
// is sent again.
void TakeDefaultAction(int signal, const siginfo_t* info) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  if (info->si_code <= 0)
    raise(signal);
}

void PassOn(int signal, siginfo_t* info, void* context) {
  if (passing_on) {
    TakeDefaultAction(signal, info);
    return;
  }
  passing_on = true;
  if (previous_action.sa_flags & SA_SIGINFO) {
    previous_action.sa_sigaction(signal, info, context);
  } else if (previous_action.sa_handler != SIG_DFL &&
             previous_action.sa_handler != SIG_IGN) {
    previous_action.sa_handler(signal);
  } else {
    TakeDefaultAction(signal, info);
  }
  passing_on = false;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guard* guard = active_guard.load(std::memory_order_acquire);
  // Only a fault (not a signal sent by someone) of the guarded thread in the
  // guarded memory.
  if (guard && info->si_code > 0 &&
      pthread_equal(guard->thread, pthread_self()) &&
      InRanges(*guard, info->si_addr)) {
    siglongjmp(guard->jump, 1);
  }
  PassOn(signal, info, context);
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == OnBusError;
}

}  // namespace

void KeepFaultGuardInFront() {
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  struct sigaction replaced;
  if (sigaction(SIGBUS, &action, &replaced) != 0)
    return;
  // Ours was still in front: what it hands on to stays as it was.
  if (!IsOurs(replaced))
    previous_action = replaced;
  installed.store(true, std::memory_order_release);
}

bool RunWithFaultGuard(void (*body)(void* argument), void* argument,
                       const MemoryRange* ranges, size_t count) {
  if (!installed.load(std::memory_order_acquire))
    KeepFaultGuardInFront();
  if (!installed.load(std::memory_order_acquire)) {
    body(argument);
    return true;
  }
  Guard guard;
  guard.ranges = ranges;
  guard.count = count;
  guard.thread = pthread_self();
  // The mask is not saved (that would be a system call each time): the
  // handler adds only SIGBUS to it, and the jump out takes that back.
  if (sigsetjmp(guard.jump, 0) != 0) {
    active_guard.store(nullptr, std::memory_order_release);
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
    return false;
  }
  active_guard.store(&guard, std::memory_order_release);
  body(argument);
  active_guard.store(nullptr, std::memory_order_release);
  return true;
}

}  // namespace pelk
