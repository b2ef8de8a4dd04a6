// Preloaded into the sub-process so that it cannot open its parent.
#include <errno.h>
#include <sys/types.h>

extern "C" int pidfd_open(pid_t, unsigned int) {
  errno = ENOSYS;
  return -1;
}
