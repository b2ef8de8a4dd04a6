#include "cefsim/channel/channel.h"

#include <algorithm>
#include <cstring>

namespace cefsim {

Channel::Channel(Handle read, Handle write) : read_(read), write_(write) {}

Channel::~Channel() { CloseHandles(); }

bool Channel::Send(const WireWriter& message) {
  const size_t size = message.size();
  // Small pieces are gathered into one write; large ones go out from where
  // they are, and a WireText is read a piece at a time into a buffer of its
  // own.
  constexpr size_t kBufferBytes = 64 << 10;
  const size_t capacity = std::min(kBufferBytes, size + 4);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]);
  size_t used = 0;
  auto flush = [&] {
    const bool ok = used == 0 || WriteAll(buffer.get(), used);
    used = 0;
    return ok;
  };
  auto bytes = [&](const uint8_t* data, size_t count) {
    if (count > capacity - used) {
      if (!flush())
        return false;
      if (count >= capacity / 2)
        return WriteAll(data, count);
    }
    std::memcpy(buffer.get() + used, data, count);
    used += count;
    return true;
  };
  std::unique_ptr<char16_t[]> units;
  auto text = [&](const WireText& source, size_t length) {
    constexpr size_t kUnits = kBufferBytes / sizeof(char16_t);
    if (!units)
      units.reset(new char16_t[kUnits]);
    if (!flush())
      return false;
    for (size_t from = 0; from < length;) {
      const size_t count = std::min(length - from, kUnits);
      source.Read(from, count, units.get());
      if (!WriteAll(units.get(), count * sizeof(char16_t)))
        return false;
      from += count;
    }
    return true;
  };
  attach_ = message.attached().empty() ? nullptr : &message.attached();
  const uint32_t length =
      static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
  const uint8_t header[4] = {
      static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
      static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  if (!bytes(header, sizeof header))
    return false;
  // The peer refuses an oversized frame by its length, as any malformed one.
  bool ok = size > kMaxFrameBytes ? flush()
                                  : message.Visit(bytes, text) && flush();
  attach_ = nullptr;
  return ok;
}

bool Channel::Receive(std::vector<uint8_t>* body, ReceivedHandles* handles) {
  // Handles come with the frame's first bytes; whatever a caller does not
  // take is closed.
  ReceivedHandles dropped;
  ReceivedHandles* into = handles ? handles : &dropped;
  uint8_t header[4];
  const bool got_header = ReadExact(header, sizeof header);
  into->list().insert(into->list().end(), received_.begin(), received_.end());
  received_.clear();
  if (!got_header)
    return false;
  const uint32_t size = static_cast<uint32_t>(header[0]) |
                        static_cast<uint32_t>(header[1]) << 8 |
                        static_cast<uint32_t>(header[2]) << 16 |
                        static_cast<uint32_t>(header[3]) << 24;
  if (size == 0 || size > kMaxFrameBytes)
    return false;
  body->resize(size);
  return ReadExact(body->data(), size);
}

}  // namespace cefsim
