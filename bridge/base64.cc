#include "bridge/base64.h"

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

}  // namespace

size_t Base64EncodedLength(size_t length) {
  // Four characters for every started group of three bytes. Near the top of
  // the range the sum or the product wraps and comes out below |length|.
  const size_t encoded = ((length + 2) / 3) * 4;
  return encoded < length ? 0 : encoded;
}

std::string Base64Encode(const uint8_t* data, size_t length) {
  const size_t encoded_length = Base64EncodedLength(length);
  std::string text;
  if (encoded_length == 0 || encoded_length > text.max_size())
    return text;
  // Sized once; filled in place.
  text.resize(encoded_length);
  char* out = text.data();
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t group = (uint32_t{data[i]} << 16) |
                           (uint32_t{data[i + 1]} << 8) | data[i + 2];
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = kAlphabet[(group >> 6) & 0x3F];
    *out++ = kAlphabet[group & 0x3F];
  }
  const size_t rest = length - i;
  if (rest == 1) {
    const uint32_t group = uint32_t{data[i]} << 16;
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = kPad;
    *out++ = kPad;
  } else if (rest == 2) {
    const uint32_t group =
        (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = kAlphabet[(group >> 6) & 0x3F];
    *out++ = kPad;
  }
  return text;
}
