#include "cefsim/channel/channel.h"

namespace cefsim {

Channel::Channel(Handle read, Handle write) : read_(read), write_(write) {}

Channel::~Channel() { CloseHandles(); }

bool Channel::Send(const WireWriter& message) {
  const std::vector<uint8_t>& body = message.body();
  const uint32_t size = static_cast<uint32_t>(body.size());
  const uint8_t header[4] = {
      static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
      static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  return WriteAll(header, sizeof header) && WriteAll(body.data(), body.size());
}

bool Channel::Receive(std::vector<uint8_t>* body) {
  uint8_t header[4];
  if (!ReadExact(header, sizeof header))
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
