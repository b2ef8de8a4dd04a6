// UTF-16 text in UTF-8, as CEF converts it (a surrogate pair becomes one
// 4-byte sequence, a lone surrogate U+FFFD), counted or written in place
// rather than into a string of its own.
#ifndef PELK_TEXT_UTF16_TO_UTF8_H_
#define PELK_TEXT_UTF16_TO_UTF8_H_

#include <cstddef>
#include <cstdint>

namespace pelk {

// The byte count of |length| UTF-16 units at |text| in UTF-8.
size_t Utf8Length(const char16_t* text, size_t length);

// Writes the UTF-8 form of |length| units at |text| to |out|, which has room
// for Utf8Length(text, length) bytes. Touches no memory but |text| and |out|
// and allocates nothing.
void WriteUtf8(const char16_t* text, size_t length, uint8_t* out);

}  // namespace pelk

#endif  // PELK_TEXT_UTF16_TO_UTF8_H_
