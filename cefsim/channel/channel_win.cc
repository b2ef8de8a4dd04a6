#include <windows.h>

#include <cstdlib>

#include "cefsim/channel/channel.h"

namespace cefsim {

namespace {

// One decimal handle value, at most a 32-bit number as handle values are.
bool ParseHandle(const std::string& text, Channel::Handle* handle) {
  if (text.empty() || text.size() > 10 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (value == 0 || value > 0xFFFFFFFFull)
    return false;
  *handle = static_cast<Channel::Handle>(value);
  return true;
}

HANDLE AsHandle(Channel::Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// "READ,WRITE": the two inherited anonymous-pipe ends, decimal.
std::unique_ptr<Channel> Channel::FromSwitchValue(const std::string& value) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos)
    return nullptr;
  Handle read = 0;
  Handle write = 0;
  if (!ParseHandle(value.substr(0, comma), &read) ||
      !ParseHandle(value.substr(comma + 1), &write) || read == write)
    return nullptr;
  return std::make_unique<Channel>(read, write);
}

bool Channel::ReadExact(void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const DWORD chunk =
        size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD n = 0;
    // A writer that has gone ends the read with ERROR_BROKEN_PIPE.
    if (!ReadFile(AsHandle(read_), p, chunk, &n, nullptr) || n == 0)
      return false;
    p += n;
    size -= n;
  }
  return true;
}

bool Channel::WriteAll(const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk =
        size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD n = 0;
    // A reader that has gone fails the write; Windows raises no signal.
    if (!WriteFile(AsHandle(write_), p, chunk, &n, nullptr) || n == 0)
      return false;
    p += n;
    size -= n;
  }
  return true;
}

bool Channel::WaitReadable(int timeout_ms) {
  // Anonymous pipes cannot be waited on; their fill level can be looked at.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(AsHandle(read_), nullptr, 0, nullptr, &available,
                       nullptr) ||
        available > 0)
      return true;  // data, or a broken pipe for the next read to report
    if (GetTickCount64() >= end)
      return false;
    Sleep(1);
  }
}

void Channel::CloseHandles() {
  if (read_ != 0 && read_ != -1)
    CloseHandle(AsHandle(read_));
  if (write_ != 0 && write_ != -1 && write_ != read_)
    CloseHandle(AsHandle(write_));
  read_ = write_ = -1;
}

}  // namespace cefsim
