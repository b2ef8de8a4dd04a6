// RFC 4648 Base64 with pad characters and no line breaks.
#ifndef PELK_BRIDGE_BASE64_H_
#define PELK_BRIDGE_BASE64_H_

#include <cstddef>
#include <cstdint>

namespace pelk {

// Length of the text for |length| input bytes, or 0 when it does not fit in
// a size_t (only an empty input has an empty text otherwise).
size_t Base64EncodedLength(size_t length);

// The encoder's two steps, which Base64Writer (base64_writer.h) runs over a
// stream of pieces.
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
