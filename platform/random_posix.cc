#include "platform/random.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace pelk {

namespace {

// Kernels before 3.17 have no getrandom.
bool ReadUrandom(uint32_t* number) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const ssize_t got = read(fd, number, sizeof(*number));
  close(fd);
  return got == static_cast<ssize_t>(sizeof(*number));
}

}  // namespace

bool DrawRandomNumber(uint32_t* number) {
  for (;;) {
    // glibc's wrapper, so that a test can interpose it.
    const ssize_t got = getrandom(number, sizeof(*number), 0);
    if (got == static_cast<ssize_t>(sizeof(*number)))
      return true;
    if (got < 0 && errno == EINTR)
      continue;
    return ReadUrandom(number);
  }
}

}  // namespace pelk
