// Base64 of a byte stream that arrives in pieces, written straight into a
// buffer of 8-bit or 16-bit characters that has room for the whole text
// (Base64EncodedLength of all the pieces).
#ifndef PELK_BRIDGE_BASE64_WRITER_H_
#define PELK_BRIDGE_BASE64_WRITER_H_

#include <cstddef>
#include <cstdint>

namespace pelk {

template <typename Char>
class Base64Writer {
 public:
  explicit Base64Writer(Char* out) : out_(out) {}
  Base64Writer(const Base64Writer&) = delete;
  Base64Writer& operator=(const Base64Writer&) = delete;

  // Encodes the next |length| bytes. A group of three may span pieces.
  void Write(const uint8_t* data, size_t length);
  // Writes the last group, pads included; returns the end of the text.
  Char* Finish();

 private:
  Char* out_;
  uint8_t carry_[3] = {};
  size_t carried_ = 0;
};

// The product writes UTF-16 scripts; 8-bit text is for its tests and
// benchmarks.
extern template class Base64Writer<char16_t>;
extern template class Base64Writer<char>;

}  // namespace pelk

#endif  // PELK_BRIDGE_BASE64_WRITER_H_
