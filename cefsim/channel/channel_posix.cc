#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "cefsim/channel/channel.h"

namespace cefsim {

std::unique_ptr<Channel> Channel::FromSwitchValue(const std::string& value) {
  char* end = nullptr;
  const long fd = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || fd < 0 || fd > 1 << 20)
    return nullptr;
  return std::make_unique<Channel>(fd, fd);
}

bool Channel::ReadExact(void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(static_cast<int>(read_), p, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool Channel::WriteAll(const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // A peer that has gone must end in a failed send, not in SIGPIPE.
    const ssize_t n =
        ::send(static_cast<int>(write_), p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool Channel::WaitReadable(int timeout_ms) {
  pollfd p = {static_cast<int>(read_), POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  // An error is left for the next read to report.
  return n != 0;
}

void Channel::CloseHandles() {
  if (read_ >= 0)
    ::close(static_cast<int>(read_));
  if (write_ >= 0 && write_ != read_)
    ::close(static_cast<int>(write_));
  read_ = write_ = -1;
}

}  // namespace cefsim
