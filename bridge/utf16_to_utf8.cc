/*
 * Converts UTF-16 to UTF-8 in two passes that must agree: Utf8Length counts the bytes, and
 * WriteUtf8 writes that many with no bound check and no terminator. Both walk the text alike, by
 * runs of four ASCII units, then single ASCII units, then NextCodePoint for the rest, so a change
 * to one walk belongs in the other too.
 */
#include "bridge/utf16_to_utf8.h"

#include <cstring>

namespace {

// Page text is mostly ASCII: four units at a time while they all are.
constexpr size_t kRun = 4;

bool RunIsAscii(const char16_t* units) {
  uint64_t word;
  static_assert(sizeof(word) == kRun * sizeof(char16_t));
  std::memcpy(&word, units, sizeof(word));
  // Bits 7 to 15 of each unit must be clear; 0xE9 keeps 0x80 under the mask and fails the run. The
  // four lanes are masked alike, so byte order does not matter.
  return (word & 0xFF80FF80FF80FF80u) == 0;
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point that starts at |text[*i]|, with |*i| moved past it.
char32_t NextCodePoint(const char16_t* text, size_t length, size_t* i) {
  const char16_t unit = text[(*i)++];
  if (IsHighSurrogate(unit) && *i < length && IsLowSurrogate(text[*i])) {
    const char16_t low = text[(*i)++];
    // For example 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (low - 0xDC00);
  }
  // Only the lone surrogate is consumed, so the unit after it is still read on its own.
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
    return kReplacement;
  return unit;
}

}  // namespace

size_t Utf8Length(const char16_t* text, size_t length) {
  size_t bytes = 0;
  size_t i = 0;
  while (i < length) {
    if (i + kRun <= length && RunIsAscii(text + i)) {
      bytes += kRun;
      i += kRun;
      continue;
    }
    if (text[i] < 0x80) {
      ++bytes;
      ++i;
      continue;
    }
    const char32_t code_point = NextCodePoint(text, length, &i);
    bytes += code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
  }
  return bytes;
}

void WriteUtf8(const char16_t* text, size_t length, uint8_t* out) {
  size_t i = 0;
  while (i < length) {
    if (i + kRun <= length && RunIsAscii(text + i)) {
      for (size_t k = 0; k < kRun; ++k)
        out[k] = static_cast<uint8_t>(text[i + k]);
      out += kRun;
      i += kRun;
      continue;
    }
    if (text[i] < 0x80) {
      *out++ = static_cast<uint8_t>(text[i++]);
      continue;
    }
    const char32_t c = NextCodePoint(text, length, &i);
    // ASCII is already handled, so two bytes is the least; 0x20AC takes three, E2 82 AC.
    if (c < 0x800) {
      *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *out++ = static_cast<uint8_t>(0xE0 | (c >> 12));
      *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *out++ = static_cast<uint8_t>(0xF0 | (c >> 18));
      *out++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  }
}
