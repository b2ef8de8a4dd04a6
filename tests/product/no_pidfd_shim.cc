// Preloaded into the sub-process so that it cannot open its parent. The
// refusal is PELK_TEST_PIDFD: "ENOSYS" (the default: a kernel without the
// call), "EPERM" (a seccomp filter), "ESRCH" (the parent is gone), or
// "reused": the parent is killed first and the pidfd taken is of another
// live process, as when the parent's pid was reused in between.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" int pidfd_open(pid_t pid, unsigned int flags) {
  const char* mode = getenv("PELK_TEST_PIDFD");
  if (mode && strcmp(mode, "reused") == 0) {
    kill(pid, SIGKILL);
    while (getppid() == pid)
      usleep(1000);
    // This process itself: alive for as long as anyone could watch it.
    return static_cast<int>(syscall(SYS_pidfd_open, getpid(), flags));
  }
  if (mode && strcmp(mode, "EPERM") == 0)
    errno = EPERM;
  else if (mode && strcmp(mode, "ESRCH") == 0)
    errno = ESRCH;
  else
    errno = ENOSYS;
  return -1;
}
