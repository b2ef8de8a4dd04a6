#include "platform/parent_process.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// glibc 2.36's header declares pidfd_open without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

namespace pelk {

namespace {

// |value| when there is no pidfd and the kernel's parent-death signal is
// awaited instead.
constexpr intptr_t kDeathSignalWait = -1;

// The parent-death signal. A real-time signal that nothing else here uses;
// blocked in every thread, so that only the watch thread takes it, with
// sigwaitinfo, and its default action (the end of the process) never runs.
int DeathSignal() {
  return SIGRTMAX - 3;
}

// Without a pidfd (kernels before 5.3, or a seccomp filter that refuses the
// call): the kernel sends DeathSignal() when the parent goes. It is blocked
// here, on the main thread, before any other thread exists, so every later
// thread inherits the block. False when the parent has gone already.
bool WatchByDeathSignal(pid_t parent_id) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, DeathSignal());
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0 ||
      prctl(PR_SET_PDEATHSIG, DeathSignal()) != 0) {
    // No way to learn of the parent's end: run on unwatched rather than end
    // a process whose parent may well live.
    return true;
  }
  // A parent that ended before the request was made sends nothing; it shows
  // as a changed parent id.
  return getppid() == parent_id;
}

void WaitForDeathSignal(pid_t parent_id) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, DeathSignal());
  // The signal comes when the parent *thread* that started this process
  // ends, even while the rest of the parent lives on; only a changed parent
  // id means that the parent process has gone. The kernel sends it again
  // whenever this process is handed to another of the parent's threads.
  for (;;) {
    siginfo_t info;
    const int got = sigwaitinfo(&signals, &info);
    if (got < 0 && errno != EINTR)
      return;
    if (getppid() != parent_id)
      return;
  }
}

}  // namespace

ParentHandle OpenParentProcess() {
  ParentHandle parent;
  const pid_t parent_id = getppid();
  parent.process_id = parent_id;
  // glibc's wrapper, not the raw system call, so that the lookup can be
  // interposed.
  const int pidfd = pidfd_open(parent_id, 0);
  if (pidfd < 0) {
    // Only "no such process" says that the parent is gone. Any other
    // refusal says nothing about it.
    if (errno == ESRCH || !WatchByDeathSignal(parent_id))
      return parent;
    parent.open = true;
    parent.value = kDeathSignalWait;
    return parent;
  }
  // The parent may have ended before the pidfd was taken; its pid could even
  // have been reused. Once we are re-parented getppid() changes, so a stable
  // value means the pidfd refers to the process that started us.
  if (getppid() != parent_id) {
    close(pidfd);
    return parent;
  }
  parent.open = true;
  parent.value = pidfd;
  return parent;
}

void WaitForProcessEnd(ParentHandle parent) {
  if (!parent.open)
    return;
  if (parent.value == kDeathSignalWait) {
    WaitForDeathSignal(static_cast<pid_t>(parent.process_id));
    return;
  }
  pollfd entry = {static_cast<int>(parent.value), POLLIN, 0};
  // A pidfd becomes readable when its process ends. Interrupted polls are
  // retried; any other failure ends the wait, as a failed wait does on
  // Windows.
  while (poll(&entry, 1, -1) < 0 && errno == EINTR) {
  }
}

void EndProcessNow() {
  _exit(0);
}

}  // namespace pelk
