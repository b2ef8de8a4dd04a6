// Base64 of a byte stream that arrives in pieces, written straight into a
// UTF-16 buffer that has room for the whole text.
#ifndef PELK_BRIDGE_BASE64_WRITER_H_
#define PELK_BRIDGE_BASE64_WRITER_H_

#include <cstddef>
#include <cstdint>

namespace pelk {

class Base64Writer {
 public:
  explicit Base64Writer(char16_t* out) : out_(out) {}
  Base64Writer(const Base64Writer&) = delete;
  Base64Writer& operator=(const Base64Writer&) = delete;

  // Encodes the next |length| bytes. A group of three may span pieces.
  void Write(const uint8_t* data, size_t length);
  // Writes the last group, pads included; returns the end of the text.
  char16_t* Finish();

 private:
  char16_t* out_;
  uint8_t carry_[3] = {};
  size_t carried_ = 0;
};

}  // namespace pelk

#endif  // PELK_BRIDGE_BASE64_WRITER_H_
