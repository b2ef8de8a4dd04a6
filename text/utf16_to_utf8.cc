#include "text/utf16_to_utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace pelk {

namespace {

// Page text is mostly ASCII: four units at a time while they all are.
constexpr size_t kRun = 4;

bool RunIsAscii(const char16_t* units) {
  uint64_t word;
  static_assert(sizeof(word) == kRun * sizeof(char16_t));
  std::memcpy(&word, units, sizeof(word));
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
    return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (low - 0xDC00);
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
    return kReplacement;
  return unit;
}

#if defined(__SSE2__) || defined(_M_X64)

// Whether each lane's unit lies in [start, start + 0x400): unsigned
// comparisons as signed ones of values moved by 0x8000.
__m128i InSurrogateRange(__m128i units, short start) {
  return _mm_cmplt_epi16(
      _mm_xor_si128(_mm_sub_epi16(units, _mm_set1_epi16(start)),
                    _mm_set1_epi16(-0x8000)),
      _mm_set1_epi16(0x400 - 0x8000));
}

// The low surrogates in [from, to) that follow a high one; |from| >= 1.
size_t CountPairs(const char16_t* text, size_t from, size_t to) {
  size_t pairs = 0;
  size_t q = from;
  // At most 4096 blocks: the lane counts stay in 16 bits.
  __m128i counts = _mm_setzero_si128();
  for (; q + 8 <= to; q += 8) {
    const __m128i units =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + q));
    const __m128i before =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + q - 1));
    counts = _mm_sub_epi16(
        counts,
        _mm_and_si128(InSurrogateRange(units, static_cast<short>(0xDC00)),
                      InSurrogateRange(before, static_cast<short>(0xD800))));
  }
  alignas(16) uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
  for (int k = 0; k < 8; ++k)
    pairs += lanes[k];
  for (; q < to; ++q)
    pairs += IsLowSurrogate(text[q]) && IsHighSurrogate(text[q - 1]);
  return pairs;
}

#endif

}  // namespace

size_t Utf8Length(const char16_t* text, size_t length) {
  size_t bytes = 0;
  size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
  // Eight units at a time: each is 1 byte, plus 1 from U+0080 and 1 more
  // from U+0800, so a lone surrogate is U+FFFD's 3. A low surrogate right
  // after a high one makes the two 4 bytes, not 3 + 3: such pairs are
  // counted only in the stretches that hold a surrogate at all, which in
  // most text is none. Unsigned comparisons as signed ones of values moved
  // by 0x8000.
  const __m128i bias = _mm_set1_epi16(-0x8000);
  const __m128i below_80 = _mm_set1_epi16(0x7F - 0x8000);
  const __m128i below_800 = _mm_set1_epi16(0x7FF - 0x8000);
  const __m128i surrogate_span = _mm_set1_epi16(0x800 - 0x8000);
  const __m128i surrogate_start = _mm_set1_epi16(static_cast<short>(0xD800));
  while (i + 8 <= length) {
    const size_t start = i;
    // Lane counts grow by at most 2 a round; 4096 rounds stay in 16 bits.
    __m128i extra = _mm_setzero_si128();
    __m128i surrogates = _mm_setzero_si128();
    for (int round = 0; round < 4096 && i + 8 <= length; ++round, i += 8) {
      const __m128i units =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i moved = _mm_xor_si128(units, bias);
      // Each true comparison is -1.
      extra = _mm_sub_epi16(extra, _mm_cmpgt_epi16(moved, below_80));
      extra = _mm_sub_epi16(extra, _mm_cmpgt_epi16(moved, below_800));
      surrogates = _mm_or_si128(
          surrogates,
          _mm_cmplt_epi16(
              _mm_xor_si128(_mm_sub_epi16(units, surrogate_start), bias),
              surrogate_span));
    }
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), extra);
    for (int k = 0; k < 8; ++k)
      bytes += lanes[k];
    if (_mm_movemask_epi8(surrogates) != 0)
      bytes -= 2 * CountPairs(text, start == 0 ? 1 : start, i);
  }
  // One byte for each unit seen so far. A pair split where the blocks end
  // has its high half counted as a lone 3 above: its low half adds the 1
  // that makes the pair's 4.
  bytes += i;
  if (i > 0 && i < length && IsHighSurrogate(text[i - 1]) &&
      IsLowSurrogate(text[i])) {
    bytes += 1;
    ++i;
  }
#endif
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
#if defined(__SSE2__) || defined(_M_X64)
    // Eight ASCII units at a time, narrowed in one step.
    const __m128i non_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (i + 8 <= length) {
      const __m128i units =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, non_ascii),
                                            zero)) != 0xFFFF)
        break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                       _mm_packus_epi16(units, units));
      out += 8;
      i += 8;
    }
#endif
    // The next eight units one at a time, without a code point's detour
    // for anything but a surrogate.
    const size_t stop = length - i < 8 ? length : i + 8;
    while (i < stop) {
      const char16_t c = text[i];
      if (c < 0x80) {
        *out++ = static_cast<uint8_t>(c);
        ++i;
      } else if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        out += 2;
        ++i;
      } else if (c < 0xD800 || c > 0xDFFF) {
        out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        out += 3;
        ++i;
      } else {
        const char32_t p = NextCodePoint(text, length, &i);
        if (p < 0x10000) {
          out[0] = static_cast<uint8_t>(0xE0 | (p >> 12));
          out[1] = static_cast<uint8_t>(0x80 | ((p >> 6) & 0x3F));
          out[2] = static_cast<uint8_t>(0x80 | (p & 0x3F));
          out += 3;
        } else {
          out[0] = static_cast<uint8_t>(0xF0 | (p >> 18));
          out[1] = static_cast<uint8_t>(0x80 | ((p >> 12) & 0x3F));
          out[2] = static_cast<uint8_t>(0x80 | ((p >> 6) & 0x3F));
          out[3] = static_cast<uint8_t>(0x80 | (p & 0x3F));
          out += 4;
        }
      }
    }
  }
}

}  // namespace pelk
