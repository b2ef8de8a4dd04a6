// RFC 4648 Base64 with pad characters and no line breaks.
#ifndef PELK_BRIDGE_BASE64_H_
#define PELK_BRIDGE_BASE64_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelk {

// Length of the text for |length| input bytes, or 0 when it does not fit in
// a size_t (only an empty input has an empty text otherwise).
size_t Base64EncodedLength(size_t length);

// The Base64 text of |length| bytes at |data|. Empty for an empty input, and
// also when the text's length would overflow.
std::string Base64Encode(const uint8_t* data, size_t length);

// The pieces of Base64Encode, for writing the text straight into a larger
// buffer of 8-bit or 16-bit characters.
//
// Encodes the whole groups of three bytes among the first |length| bytes at
// |data|, four characters each, at |out|. Returns the number of bytes
// encoded: |length| rounded down to a multiple of 3.
size_t Base64EncodeGroups(const uint8_t* data, size_t length, char* out);
size_t Base64EncodeGroups(const uint8_t* data, size_t length, char16_t* out);
// The four characters, pads included, of a last group of |length| (1 or 2)
// bytes.
void Base64EncodeLastGroup(const uint8_t* data, size_t length, char* out);
void Base64EncodeLastGroup(const uint8_t* data, size_t length, char16_t* out);

}  // namespace pelk

#endif  // PELK_BRIDGE_BASE64_H_
