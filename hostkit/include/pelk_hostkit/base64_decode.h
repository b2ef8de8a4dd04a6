// Strict RFC 4648 (section 4) Base64 decoding, as the host reads the data
// of an executeInPelkSync prompt.
#ifndef PELK_HOSTKIT_BASE64_DECODE_H_
#define PELK_HOSTKIT_BASE64_DECODE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelk_hostkit {

struct Base64Result {
  std::vector<uint8_t> bytes;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Accepts only the standard alphabet in groups of four, with "=" as one or
// two final pad characters and zero pad bits; anything else is an error.
// No white space or line breaks are skipped.
Base64Result Base64Decode(std::string_view text);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_BASE64_DECODE_H_
