// UTF-16 <-> UTF-8 conversion of the runtime library. Both directions take
// the whole given length, U+0000 included, and put U+FFFD in place of
// anything that does not decode. Runs of ASCII go a vector at a time, so
// that conversions cost what a library converter's would.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "include/internal/cef_string_types.h"

namespace {

void FreeUtf8(char* str) { std::free(str); }
void FreeUtf16(char16_t* str) { std::free(str); }

// Writes the UTF-8 form of |cp| (at least U+0080) and returns its end.
char* PutUtf8(char* out, char32_t cp) {
  if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

// Units (bytes) converted a block at a time while they are ASCII.
constexpr size_t kBlock = 16;

#if defined(__SSE2__)

bool IsAsciiBlock(const char16_t* s) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
  const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-0x80));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) ==
         0xFFFF;
}

// Narrows the leading run of whole ASCII blocks at |s| into |out|; returns
// its length.
size_t NarrowAsciiRun(const char16_t* s, size_t n, char* out) {
  size_t i = 0;
  for (; i + kBlock <= n && IsAsciiBlock(s + i); i += kBlock) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(a, b));
  }
  return i;
}

// Widens the leading run of whole ASCII blocks at |s| into |out|; returns
// its length.
size_t WidenAsciiRun(const unsigned char* s, size_t n, char16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(bytes) != 0)
      break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                     _mm_unpackhi_epi8(bytes, zero));
  }
  return i;
}

#else

bool IsAsciiBlock(const char16_t* s) {
  char16_t any = 0;
  for (size_t k = 0; k < kBlock; ++k)
    any |= s[k];
  return any < 0x80;
}

size_t NarrowAsciiRun(const char16_t* s, size_t n, char* out) {
  size_t i = 0;
  for (; i + kBlock <= n && IsAsciiBlock(s + i); i += kBlock) {
    for (size_t k = 0; k < kBlock; ++k)
      out[i + k] = static_cast<char>(s[i + k]);
  }
  return i;
}

size_t WidenAsciiRun(const unsigned char* s, size_t n, char16_t* out) {
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    unsigned char any = 0;
    for (size_t k = 0; k < kBlock; ++k)
      any |= s[i + k];
    if (any >= 0x80)
      break;
    for (size_t k = 0; k < kBlock; ++k)
      out[i + k] = s[i + k];
  }
  return i;
}

#endif  // __SSE2__


bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one UTF-8 sequence at |s[*i]|; advances |*i|. U+FFFD and false for
// an invalid, overlong or truncated sequence (one byte consumed then).
bool DecodeUtf8(const unsigned char* s, size_t len, size_t* i, char32_t* cp) {
  const unsigned char b = s[*i];
  int extra;
  char32_t min;
  if (b < 0x80) {
    *cp = b;
    ++*i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    min = 0x80;
    *cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    min = 0x800;
    *cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    min = 0x10000;
    *cp = b & 0x07;
  } else {
    ++*i;
    *cp = 0xFFFD;
    return false;
  }
  if (*i + static_cast<size_t>(extra) >= len) {
    ++*i;
    *cp = 0xFFFD;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char c = s[*i + k];
    if ((c & 0xC0) != 0x80) {
      ++*i;
      *cp = 0xFFFD;
      return false;
    }
    *cp = (*cp << 6) | (c & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) {
    *cp = 0xFFFD;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int cef_string_utf16_to_utf8(const char16_t* src, size_t src_len,
                             cef_string_utf8_t* output) {
  if (!output)
    return 0;
  cef_string_utf8_clear(output);
  // Room for an all-ASCII text, which the leading ASCII blocks go straight
  // into, so that such a text gets its final size at once. From the first
  // other block on, room for the longest possible rest (three bytes a unit;
  // pages never written cost nothing), cut to size afterwards.
  if (src_len > (SIZE_MAX - 1) / 3)
    return 0;
  size_t capacity = src_len + 1;
  char* out = static_cast<char*>(std::malloc(capacity));
  if (!out)
    return 0;
  const size_t ascii = NarrowAsciiRun(src, src_len, out);
  if (ascii < src_len) {
    capacity = ascii + 3 * (src_len - ascii) + 1;
    // Only the ASCII part is worth keeping (realloc would copy it all).
    char* grown = static_cast<char*>(std::malloc(capacity));
    if (grown)
      std::memcpy(grown, out, ascii);
    std::free(out);
    if (!grown)
      return 0;
    out = grown;
  }
  char* p = out + ascii;
  bool clean = true;
  for (size_t i = ascii; i < src_len;) {
    const size_t run = NarrowAsciiRun(src + i, src_len - i, p);
    i += run;
    p += run;
    // Then a stretch unit by unit, before looking for ASCII again.
    const size_t stretch_end = std::min(src_len, i + kBlock);
    while (i < stretch_end) {
      const char16_t u = src[i++];
      if (u < 0x80) {
        *p++ = static_cast<char>(u);
      } else if (!IsHigh(u) && !IsLow(u)) {
        p = PutUtf8(p, u);
      } else if (IsHigh(u) && i < src_len && IsLow(src[i])) {
        p = PutUtf8(p, 0x10000 + ((char32_t{u} - 0xD800) << 10) +
                           (char32_t{src[i]} - 0xDC00));
        ++i;
      } else {
        p = PutUtf8(p, 0xFFFD);
        clean = false;
      }
    }
  }
  const size_t length = static_cast<size_t>(p - out);
  *p = '\0';
  if (length + 1 < capacity) {
    if (char* fitted = static_cast<char*>(std::realloc(out, length + 1)))
      out = fitted;
  }
  output->str = out;
  output->length = length;
  output->dtor = FreeUtf8;
  return clean ? 1 : 0;
}

int cef_string_utf8_to_utf16(const char* src, size_t src_len,
                             cef_string_utf16_t* output) {
  if (!output)
    return 0;
  cef_string_utf16_clear(output);
  // No byte gives more than one unit (four give two), so one pass fits in
  // a unit per byte; the buffer is cut to size afterwards.
  if (src_len > SIZE_MAX / sizeof(char16_t) - 1)
    return 0;
  const size_t capacity = src_len + 1;
  auto* out = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
  if (!out)
    return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  char16_t* p = out;
  bool clean = true;
  for (size_t i = 0; i < src_len;) {
    const size_t run = WidenAsciiRun(s + i, src_len - i, p);
    i += run;
    p += run;
    const size_t stretch_end = std::min(src_len, i + kBlock);
    while (i < stretch_end) {
      // Well-formed two- and three-byte sequences inline; everything else,
      // faults included, through DecodeUtf8.
      const unsigned char b = s[i];
      if (b >= 0xC2 && b < 0xE0 && i + 1 < src_len &&
          (s[i + 1] & 0xC0) == 0x80) {
        *p++ = static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
        i += 2;
        continue;
      }
      if ((b & 0xF0) == 0xE0 && i + 2 < src_len &&
          (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
        const char32_t u = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                           (s[i + 2] & 0x3F);
        if (u >= 0x800 && (u < 0xD800 || u > 0xDFFF)) {
          *p++ = static_cast<char16_t>(u);
          i += 3;
          continue;
        }
      }
      char32_t cp;
      if (!DecodeUtf8(s, src_len, &i, &cp))
        clean = false;
      if (cp >= 0x10000) {
        *p++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        *p++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        *p++ = static_cast<char16_t>(cp);
      }
    }
  }
  const size_t length = static_cast<size_t>(p - out);
  *p = 0;
  if (length + 1 < capacity) {
    if (auto* fitted = static_cast<char16_t*>(
            std::realloc(out, (length + 1) * sizeof(char16_t))))
      out = fitted;
  }
  output->str = out;
  output->length = length;
  output->dtor = FreeUtf16;
  return clean ? 1 : 0;
}

}  // extern "C"
