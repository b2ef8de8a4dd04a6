// RFC 4648 Base64 with pad characters and no line breaks.
#ifndef PELK_BRIDGE_BASE64_H_
#define PELK_BRIDGE_BASE64_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Length of the text for |length| input bytes, or 0 when it does not fit in
// a size_t (only an empty input has an empty text otherwise).
size_t Base64EncodedLength(size_t length);

// The Base64 text of |length| bytes at |data|. Empty for an empty input, and
// also when the text's length would overflow.
std::string Base64Encode(const uint8_t* data, size_t length);

#endif  // PELK_BRIDGE_BASE64_H_
