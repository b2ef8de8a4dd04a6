// The length of text in UTF-8, counted without converting it.
#ifndef PELK_BRIDGE_UTF8_LENGTH_H_
#define PELK_BRIDGE_UTF8_LENGTH_H_

#include <cstddef>

// The byte count of |length| UTF-16 units at |text| in UTF-8, as CEF's
// conversion makes it: a surrogate pair takes 4 bytes, a lone surrogate
// becomes U+FFFD (3 bytes).
size_t Utf8Length(const char16_t* text, size_t length);

#endif  // PELK_BRIDGE_UTF8_LENGTH_H_
