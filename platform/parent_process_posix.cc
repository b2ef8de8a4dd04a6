#include "platform/parent_process.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

// glibc 2.36's header declares pidfd_open without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

ParentHandle OpenParentProcess() {
  ParentHandle parent;
  const pid_t parent_id = getppid();
  // glibc's wrapper, not the raw system call, so that the lookup can be
  // interposed.
  const int pidfd = pidfd_open(parent_id, 0);
  if (pidfd < 0)
    return parent;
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
