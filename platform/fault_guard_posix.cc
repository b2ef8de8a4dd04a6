#include "platform/fault_guard.h"

#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <unistd.h>

#include <atomic>

namespace pelk {

namespace {

struct Guard {
  sigjmp_buf jump;
  const MemoryRange* ranges;
  size_t count;
  pid_t thread;
};

// The one guard in force, with the handler that ours stands in front of.
std::atomic<Guard*> active_guard{nullptr};
struct sigaction previous_action;

bool InRanges(const Guard& guard, const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  for (size_t i = 0; i < guard.count; ++i) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(guard.ranges[i].start);
    if (at >= start && at - start < guard.ranges[i].size)
      return true;
  }
  return false;
}

void PassOn(int signal, siginfo_t* info, void* context) {
  if (previous_action.sa_flags & SA_SIGINFO) {
    previous_action.sa_sigaction(signal, info, context);
    return;
  }
  if (previous_action.sa_handler != SIG_DFL &&
      previous_action.sa_handler != SIG_IGN) {
    previous_action.sa_handler(signal);
    return;
  }
  // The default action (an ignored fault would only recur): restored, it
  // takes a fault when the instruction runs again, and a sent signal when it
  // is sent again.
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  if (info->si_code <= 0)
    raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guard* guard = active_guard.load(std::memory_order_acquire);
  // Only a fault (not a signal sent by someone) of the guarded thread in the
  // guarded memory.
  if (guard && info->si_code > 0 && guard->thread == gettid() &&
      InRanges(*guard, info->si_addr)) {
    siglongjmp(guard->jump, 1);
  }
  PassOn(signal, info, context);
}

}  // namespace

bool RunWithFaultGuard(void (*body)(void* argument), void* argument,
                       const MemoryRange* ranges, size_t count) {
  Guard guard;
  guard.ranges = ranges;
  guard.count = count;
  guard.thread = gettid();
  // Put in front only for the length of the call, so that whatever CEF
  // installs stays in charge the rest of the time.
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &previous_action) != 0) {
    body(argument);
    return true;
  }
  if (sigsetjmp(guard.jump, 1) != 0) {
    active_guard.store(nullptr, std::memory_order_release);
    sigaction(SIGBUS, &previous_action, nullptr);
    return false;
  }
  active_guard.store(&guard, std::memory_order_release);
  body(argument);
  active_guard.store(nullptr, std::memory_order_release);
  sigaction(SIGBUS, &previous_action, nullptr);
  return true;
}

}  // namespace pelk
