// Encoding and decoding of the channel's frame bodies (see channel_protocol.h).
#ifndef CEFSIM_CHANNEL_WIRE_CODEC_H_
#define CEFSIM_CHANNEL_WIRE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cefsim/channel/channel_protocol.h"

namespace cefsim {

// One entry of a value list, in the order of ValueKind.
using WireValue = std::variant<std::monostate, bool, int32_t, double,
                               std::u16string>;
using WireValueList = std::vector<WireValue>;

// Appends fields to a frame body.
class WireWriter {
 public:
  explicit WireWriter(MessageKind kind) { U8(static_cast<uint8_t>(kind)); }

  WireWriter& U8(uint8_t v);
  WireWriter& U32(uint32_t v);
  WireWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  WireWriter& F64(double v);
  WireWriter& String(const std::u16string& s);
  WireWriter& StringList(const std::vector<std::u16string>& list);
  WireWriter& Values(const WireValueList& values);

  const std::vector<uint8_t>& body() const { return body_; }

 private:
  std::vector<uint8_t> body_;
};

// Reads fields from a frame body. Every read past the end, or of a bad
// value kind, marks the reader failed and yields a zero value; check ok()
// (and AtEnd()) once after reading all fields.
class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit WireReader(const std::vector<uint8_t>& body)
      : WireReader(body.data(), body.size()) {}

  uint8_t U8();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  double F64();
  std::u16string String();
  std::vector<std::u16string> StringList();
  WireValueList Values();

  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == size_; }

 private:
  bool Take(size_t n, const uint8_t** out);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace cefsim

#endif  // CEFSIM_CHANNEL_WIRE_CODEC_H_
