/*
 * Adds up UTF-8 bytes in one pass, sizing each unit by its range and a surrogate pair as one.
 */
#include "bridge/utf8_length.h"

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

size_t Utf8Length(const char16_t* text, size_t length) {
  size_t bytes = 0;
  for (size_t i = 0; i < length; ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (IsHighSurrogate(unit) && i + 1 < length &&
               IsLowSurrogate(text[i + 1])) {
      bytes += 4;
      // Skips the low half, which would otherwise add 3 to the pair's 4.
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}
