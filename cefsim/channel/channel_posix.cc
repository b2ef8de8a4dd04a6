/*
 * Moves the channel's bytes over a socket, with file descriptors riding beside them as SCM_RIGHTS
 * control data. Reads and writes loop until the whole count has moved, so a false result can come
 * after part of it has. Descriptors pass through two members: attach_ is used up by the first
 * write that has bytes, and received_ gathers what reads bring in until Receive takes it.
 */
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cefsim/channel/channel.h"

namespace cefsim {

std::unique_ptr<Channel> Channel::FromSwitchValue(const std::string& value) {
  char* end = nullptr;
  const long fd = std::strtol(value.c_str(), &end, 10);
  // An empty value needs its own test: strtol gives 0 for it and leaves |end| at the terminator,
  // which would pass as descriptor 0. "7x" fails because |end| stops at the x. The upper bound,
  // 1048576, keeps the later casts to int exact.
  if (value.empty() || *end != '\0' || fd < 0 || fd > 1 << 20)
    return nullptr;
  return std::make_unique<Channel>(fd, fd);
}

namespace {

// Room for the descriptors one frame may carry.
constexpr size_t kMaxAttached = 16;

}  // namespace

bool Channel::ReadExact(void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    iovec io = {p, size};
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxAttached * sizeof(int))];
    msghdr msg = {};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n =
        ::recvmsg(static_cast<int>(read_), &msg, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR)
      continue;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
        continue;
      // cmsg_len counts the header too; with a 4-byte int, two descriptors leave 8 bytes and give
      // 2.
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        received_.push_back(fd);
      }
    }
    if (n <= 0)
      return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool Channel::WriteAll(const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  // On a stream socket control data needs at least one byte to travel with, so an empty write
  // leaves attach_ for the next.
  if (attach_ && size > 0) {
    // The frame's descriptors go with its first bytes.
    const size_t count = std::min(attach_->size(), kMaxAttached);
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxAttached * sizeof(int))] = {};
    iovec io = {const_cast<char*>(p), size};
    msghdr msg = {};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(count * sizeof(int));
    for (size_t i = 0; i < count; ++i) {
      const int fd = static_cast<int>((*attach_)[i]);
      std::memcpy(CMSG_DATA(c) + i * sizeof(int), &fd, sizeof fd);
    }
    ssize_t n;
    do {
      n = ::sendmsg(static_cast<int>(write_), &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
      return false;
    // Cleared so that the descriptors go once: sendmsg may have taken only part of the data, and
    // the loop below sends the rest.
    attach_ = nullptr;
    p += n;
    size -= static_cast<size_t>(n);
  }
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
