#include "text/utf16_to_utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
#if !defined(__GNUC__)
#include <intrin.h>
#endif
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
  const __m128i non_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i below_800_bits = _mm_set1_epi16(static_cast<short>(0xF800));
  while (i + 8 <= length) {
    const size_t start = i;
    // Lane counts grow by at most 2 a round; 4096 rounds stay in 16 bits.
    __m128i extra = _mm_setzero_si128();
    __m128i surrogates = _mm_setzero_si128();
    auto count = [&](const __m128i units) {
      const __m128i moved = _mm_xor_si128(units, bias);
      // Each true comparison is -1.
      extra = _mm_sub_epi16(extra, _mm_cmpgt_epi16(moved, below_80));
      extra = _mm_sub_epi16(extra, _mm_cmpgt_epi16(moved, below_800));
      surrogates = _mm_or_si128(
          surrogates,
          _mm_cmplt_epi16(
              _mm_xor_si128(_mm_sub_epi16(units, surrogate_start), bias),
              surrogate_span));
    };
    int round = 0;
    // Thirty-two units at a time; a run of them that is all ASCII adds only
    // its one byte a unit (in |i|), so that such text costs little more
    // than reading it.
    for (; round + 4 <= 4096 && i + 32 <= length; i += 32) {
      const __m128i* at = reinterpret_cast<const __m128i*>(text + i);
      const __m128i a = _mm_loadu_si128(at);
      const __m128i b = _mm_loadu_si128(at + 1);
      const __m128i c = _mm_loadu_si128(at + 2);
      const __m128i d = _mm_loadu_si128(at + 3);
      const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, non_ascii),
                                            _mm_setzero_si128())) == 0xFFFF)
        continue;
      round += 4;
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, below_800_bits),
                                            _mm_setzero_si128())) == 0xFFFF) {
        // Nothing of U+0800 or more (Latin text, no surrogate): one byte
        // more for each unit of U+0080 or more.
        auto count_two = [&](const __m128i units) {
          extra = _mm_sub_epi16(
              extra, _mm_cmpgt_epi16(_mm_xor_si128(units, bias), below_80));
        };
        count_two(a);
        count_two(b);
        count_two(c);
        count_two(d);
        continue;
      }
      count(a);
      count(b);
      count(c);
      count(d);
    }
    for (; round < 4096 && i + 8 <= length; ++round, i += 8)
      count(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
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

namespace {

// Writes the code point that starts at |text[*i]|, moving |*i| past it (a
// pair's two units at once), and returns the end of what it wrote.
uint8_t* PutCodePoint(const char16_t* text, size_t length, size_t* i,
                      uint8_t* out) {
  const char16_t c = text[*i];
  if (c < 0x80) {
    *out++ = static_cast<uint8_t>(c);
    ++*i;
  } else if (c < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    out += 2;
    ++*i;
  } else if (c < 0xD800 || c > 0xDFFF) {
    out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    out += 3;
    ++*i;
  } else {
    const char32_t p = NextCodePoint(text, length, i);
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
  return out;
}

// A unit at a time, four at once while they are ASCII; from |i| on.
uint8_t* WritePortable(const char16_t* text, size_t length, size_t i,
                       uint8_t* out) {
  while (i < length) {
    if (i + kRun <= length && RunIsAscii(text + i)) {
      for (size_t k = 0; k < kRun; ++k)
        out[k] = static_cast<uint8_t>(text[i + k]);
      out += kRun;
      i += kRun;
      continue;
    }
    out = PutCodePoint(text, length, &i, out);
  }
  return out;
}

#if defined(__SSE2__) || defined(_M_X64)

// One step of eight units, none a surrogate, in UTF-8: each lane's bytes in
// a 32-bit word (its first byte lowest; lanes 0-3 and 4-7 apart), and each
// lane's byte count less one, two bits a lane from bit 0.
struct Step {
  __m128i low_words;
  __m128i high_words;
  unsigned counts;
};

__m128i Select(__m128i mask, __m128i if_set, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, if_set),
                      _mm_andnot_si128(mask, otherwise));
}

// |two| and |three|: the lanes of at least U+0080 and of at least U+0800.
Step Encode(__m128i units, __m128i two, __m128i three) {
  const __m128i low_six = _mm_set1_epi16(0x3F);
  const __m128i follower = _mm_set1_epi16(0x80);
  const __m128i by_six = _mm_srli_epi16(units, 6);
  // The last byte of a 2- or 3-byte form, and the middle one of a 3-byte.
  const __m128i last = _mm_or_si128(_mm_and_si128(units, low_six), follower);
  const __m128i middle = _mm_or_si128(_mm_and_si128(by_six, low_six), follower);
  const __m128i two_form = _mm_or_si128(
      _mm_or_si128(by_six, _mm_set1_epi16(0xC0)), _mm_slli_epi16(last, 8));
  const __m128i three_form =
      _mm_or_si128(_mm_or_si128(_mm_srli_epi16(units, 12), _mm_set1_epi16(0xE0)),
                   _mm_slli_epi16(middle, 8));
  // Bytes 0 and 1 of each lane's form, then byte 2.
  const __m128i first = Select(three, three_form, Select(two, two_form, units));
  const __m128i third = _mm_and_si128(three, last);
  const unsigned lane_bits = 0x5555;
  return {_mm_unpacklo_epi16(first, third), _mm_unpackhi_epi16(first, third),
          (static_cast<unsigned>(_mm_movemask_epi8(two)) & lane_bits) +
              (static_cast<unsigned>(_mm_movemask_epi8(three)) & lane_bits)};
}

// For a step without a unit of U+0800 or more: each lane's one or two
// bytes, the first lowest.
__m128i TwoForms(__m128i units, __m128i two) {
  const __m128i last = _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)),
                                    _mm_set1_epi16(0x80));
  const __m128i two_form =
      _mm_or_si128(_mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0)),
                   _mm_slli_epi16(last, 8));
  return Select(two, two_form, units);
}

// The same as a Step.
Step EncodeTwo(__m128i units, __m128i two) {
  const __m128i first = TwoForms(units, two);
  const __m128i zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi16(first, zero), _mm_unpackhi_epi16(first, zero),
          static_cast<unsigned>(_mm_movemask_epi8(two)) & 0x5555};
}

// SSE2 has no byte shuffle: each lane's word goes out on its own, four bytes
// written and its count kept, so that the next lane's overwrites the rest.
uint8_t* PutStepByLanes(const Step& step, uint8_t* out) {
  alignas(16) uint32_t words[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(words), step.low_words);
  _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), step.high_words);
  unsigned counts = step.counts;
  for (int k = 0; k < 8; ++k, counts >>= 2) {
    std::memcpy(out, &words[k], sizeof(words[k]));
    out += 1 + (counts & 3);
  }
  return out;
}

uint8_t* PutTwoByLanes(__m128i units, __m128i two, uint8_t* out) {
  return PutStepByLanes(EncodeTwo(units, two), out);
}

// For each four lanes' counts (two bits each, as in Step), the shuffle that
// packs their words' bytes together, and how many bytes that makes.
struct Packs {
  alignas(16) uint8_t shuffle[256][16];
  uint8_t length[256];
};

constexpr Packs MakePacks() {
  Packs packs = {};
  for (unsigned counts = 0; counts < 256; ++counts) {
    unsigned at = 0;
    for (unsigned lane = 0; lane < 4; ++lane) {
      // A lane's count is 1 to 3; the fourth value never occurs.
      const unsigned bytes = ((counts >> (2 * lane)) & 3) % 3 + 1;
      for (unsigned b = 0; b < bytes; ++b)
        packs.shuffle[counts][at++] = static_cast<uint8_t>(4 * lane + b);
    }
    packs.length[counts] = static_cast<uint8_t>(at);
    for (; at < 16; ++at)
      packs.shuffle[counts][at] = 0x80;  // a zero byte
  }
  return packs;
}

constexpr Packs kPacks = MakePacks();

// For each set of two-byte lanes among eight (bit k for lane k), the shuffle
// that packs the lanes' one or two bytes together, and how many that makes.
constexpr Packs MakeTwoPacks() {
  Packs packs = {};
  for (unsigned two = 0; two < 256; ++two) {
    unsigned at = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      packs.shuffle[two][at++] = static_cast<uint8_t>(2 * lane);
      if (two & (1u << lane))
        packs.shuffle[two][at++] = static_cast<uint8_t>(2 * lane + 1);
    }
    packs.length[two] = static_cast<uint8_t>(at);
    for (; at < 16; ++at)
      packs.shuffle[two][at] = 0x80;
  }
  return packs;
}

constexpr Packs kTwoPacks = MakeTwoPacks();

#if defined(__GNUC__)
#define PELK_SSSE3 __attribute__((target("ssse3")))
#else
#define PELK_SSSE3
#endif

// Sixteen bytes written for each four lanes, the next four's starting where
// the packed bytes end.
PELK_SSSE3 inline uint8_t* PutStepByShuffle(const Step& step, uint8_t* out) {
  const unsigned low = step.counts & 0xFF;
  const unsigned high = step.counts >> 8;
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(out),
      _mm_shuffle_epi8(step.low_words,
                       _mm_load_si128(reinterpret_cast<const __m128i*>(
                           kPacks.shuffle[low]))));
  out += kPacks.length[low];
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(out),
      _mm_shuffle_epi8(step.high_words,
                       _mm_load_si128(reinterpret_cast<const __m128i*>(
                           kPacks.shuffle[high]))));
  return out + kPacks.length[high];
}

// Latin text's step in one shuffle: eight lanes of one or two bytes.
PELK_SSSE3 inline uint8_t* PutTwoByShuffle(__m128i units, __m128i two,
                                           uint8_t* out) {
  const unsigned lanes = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(two, _mm_setzero_si128())));
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(out),
      _mm_shuffle_epi8(TwoForms(units, two),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(
                           kTwoPacks.shuffle[lanes]))));
  return out + kTwoPacks.length[lanes];
}

// A step of eight 3-byte lanes (CJK text): the same packing for every one.
__m128i ThreeForms(__m128i units, __m128i* third) {
  const __m128i low_six = _mm_set1_epi16(0x3F);
  const __m128i follower = _mm_set1_epi16(0x80);
  *third = _mm_or_si128(_mm_and_si128(units, low_six), follower);
  const __m128i middle = _mm_or_si128(
      _mm_and_si128(_mm_srli_epi16(units, 6), low_six), follower);
  return _mm_or_si128(
      _mm_or_si128(_mm_srli_epi16(units, 12), _mm_set1_epi16(0xE0)),
      _mm_slli_epi16(middle, 8));
}

uint8_t* PutThreeByLanes(__m128i units, uint8_t* out) {
  __m128i third;
  const __m128i first = ThreeForms(units, &third);
  return PutStepByLanes({_mm_unpacklo_epi16(first, third),
                         _mm_unpackhi_epi16(first, third), 0xAAAA},
                        out);
}

PELK_SSSE3 inline uint8_t* PutThreeByShuffle(__m128i units, uint8_t* out) {
  __m128i third;
  const __m128i first = ThreeForms(units, &third);
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14,
                                     -128, -128, -128, -128);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_shuffle_epi8(_mm_unpacklo_epi16(first, third), pack));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12),
                   _mm_shuffle_epi8(_mm_unpackhi_epi16(first, third), pack));
  return out + 24;
}

// Steps of eight units while at least kStepMargin are left: a step writes
// up to 16 bytes past where its own end may fall, and every unit after it
// is at least one byte of room. Sixteen ASCII units go at once; a step with
// a surrogate goes a unit at a time, a pair across its end whole. The rest
// goes a unit at a time.
constexpr size_t kStepMargin = 32;

// No 16-unit steps: the 8-unit ones take everything.
inline bool NoSixteen(const char16_t*, uint8_t**) {
  return false;
}

#if defined(__GNUC__)
#define PELK_AVX2_PATH 1
#define PELK_AVX2 __attribute__((target("avx2")))

// Sixteen 3-byte units (CJK text) in one 256-bit step: false, with nothing
// written, when some unit is shorter or a surrogate.
PELK_AVX2 inline bool ThreesByAvx2(__m256i units, __m256i three,
                                   uint8_t** out) {
  const __m256i surrogates = _mm256_cmpgt_epi16(
      _mm256_set1_epi16(0x800 - 0x8000),
      _mm256_xor_si256(
          _mm256_sub_epi16(units, _mm256_set1_epi16(static_cast<short>(0xD800))),
          _mm256_set1_epi16(-0x8000)));
  if (_mm256_movemask_epi8(three) != -1 ||
      !_mm256_testz_si256(surrogates, surrogates))
    return false;
  const __m256i low_six = _mm256_set1_epi16(0x3F);
  const __m256i follower = _mm256_set1_epi16(0x80);
  const __m256i third =
      _mm256_or_si256(_mm256_and_si256(units, low_six), follower);
  const __m256i middle = _mm256_or_si256(
      _mm256_and_si256(_mm256_srli_epi16(units, 6), low_six), follower);
  const __m256i first = _mm256_or_si256(
      _mm256_or_si256(_mm256_srli_epi16(units, 12), _mm256_set1_epi16(0xE0)),
      _mm256_slli_epi16(middle, 8));
  // Within each half: the words of units 0-3 and of 4-7, twelve bytes each
  // once packed.
  const __m256i pack = _mm256_setr_epi8(
      0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128, 0, 1, 2,
      4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  const __m256i low = _mm256_shuffle_epi8(_mm256_unpacklo_epi16(first, third), pack);
  const __m256i high =
      _mm256_shuffle_epi8(_mm256_unpackhi_epi16(first, third), pack);
  uint8_t* at = *out;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(low));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 12),
                   _mm256_castsi256_si128(high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 24),
                   _mm256_extracti128_si256(low, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 36),
                   _mm256_extracti128_si256(high, 1));
  *out = at + 48;
  return true;
}

// Sixteen units of one or two bytes each (ASCII and Latin text) in one
// 256-bit step, each half packed by the Latin step's table, or sixteen of
// three bytes; false, with nothing written, for anything else.
PELK_AVX2 inline bool SixteenByAvx2(const char16_t* at, uint8_t** out) {
  const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  if (_mm256_testz_si256(units, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
    // ASCII: each half narrowed, the halves' first eight bytes brought
    // together.
    const __m256i narrow = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(units, units), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(*out),
                     _mm256_castsi256_si128(narrow));
    *out += 16;
    return true;
  }
  const __m256i moved = _mm256_xor_si256(units, _mm256_set1_epi16(-0x8000));
  const __m256i three =
      _mm256_cmpgt_epi16(moved, _mm256_set1_epi16(0x7FF - 0x8000));
  if (!_mm256_testz_si256(three, three))
    return ThreesByAvx2(units, three, out);
  const __m256i two = _mm256_cmpgt_epi16(moved, _mm256_set1_epi16(0x7F - 0x8000));
  const __m256i last = _mm256_or_si256(
      _mm256_and_si256(units, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
  const __m256i two_form = _mm256_or_si256(
      _mm256_or_si256(_mm256_srli_epi16(units, 6), _mm256_set1_epi16(0xC0)),
      _mm256_slli_epi16(last, 8));
  const __m256i forms = _mm256_blendv_epi8(units, two_form, two);
  // Bits 0-7: the first half's two-byte lanes; bits 16-23: the second's.
  const unsigned lanes = static_cast<unsigned>(_mm256_movemask_epi8(
      _mm256_packs_epi16(two, _mm256_setzero_si256())));
  const unsigned low = lanes & 0xFF;
  const unsigned high = (lanes >> 16) & 0xFF;
  const __m256i shuffle = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(
          reinterpret_cast<const __m128i*>(kTwoPacks.shuffle[low]))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(kTwoPacks.shuffle[high])),
      1);
  const __m256i packed = _mm256_shuffle_epi8(forms, shuffle);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(*out),
                   _mm256_castsi256_si128(packed));
  *out += kTwoPacks.length[low];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(*out),
                   _mm256_extracti128_si256(packed, 1));
  *out += kTwoPacks.length[high];
  return true;
}
#endif

template <uint8_t* (*Put)(const Step&, uint8_t*),
          uint8_t* (*PutTwo)(__m128i, __m128i, uint8_t*),
          uint8_t* (*PutThree)(__m128i, uint8_t*),
          bool (*Sixteen)(const char16_t*, uint8_t**) = NoSixteen>
inline uint8_t* WriteSteps(const char16_t* text, size_t length,
                           uint8_t* out) {
  const __m128i non_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i bias = _mm_set1_epi16(-0x8000);
  const __m128i below_80 = _mm_set1_epi16(0x7F - 0x8000);
  const __m128i below_800 = _mm_set1_epi16(0x7FF - 0x8000);
  const __m128i surrogate_start = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i surrogate_span = _mm_set1_epi16(0x800 - 0x8000);
  size_t i = 0;
  while (i + kStepMargin <= length) {
    if (Sixteen(text + i, &out)) {
      i += 16;
      continue;
    }
    const __m128i units =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i next =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(
            _mm_and_si128(_mm_or_si128(units, next), non_ascii),
            _mm_setzero_si128())) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_packus_epi16(units, next));
      out += 16;
      i += 16;
      continue;
    }
    const __m128i moved = _mm_xor_si128(units, bias);
    const __m128i two = _mm_cmpgt_epi16(moved, below_80);
    const __m128i three = _mm_cmpgt_epi16(moved, below_800);
    const int three_lanes = _mm_movemask_epi8(three);
    if (three_lanes == 0) {
      // One and two bytes only (Latin text): the lighter encoding.
      out = PutTwo(units, two, out);
      i += 8;
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmplt_epi16(
            _mm_xor_si128(_mm_sub_epi16(units, surrogate_start), bias),
            surrogate_span)) != 0) {
      const size_t stop = i + 8;
      while (i < stop)
        out = PutCodePoint(text, length, &i, out);
      continue;
    }
    out = three_lanes == 0xFFFF ? PutThree(units, out)
                                : Put(Encode(units, two, three), out);
    i += 8;
  }
  return WritePortable(text, length, i, out);
}

uint8_t* WriteSse2(const char16_t* text, size_t length, uint8_t* out) {
  return WriteSteps<PutStepByLanes, PutTwoByLanes, PutThreeByLanes>(text, length, out);
}

#if defined(__GNUC__)
__attribute__((target("ssse3"), flatten))
#endif
uint8_t* WriteSsse3(const char16_t* text, size_t length, uint8_t* out) {
  return WriteSteps<PutStepByShuffle, PutTwoByShuffle,
                    PutThreeByShuffle>(text, length, out);
}

#if PELK_AVX2_PATH
__attribute__((target("avx2"), flatten))
uint8_t* WriteAvx2(const char16_t* text, size_t length, uint8_t* out) {
  return WriteSteps<PutStepByShuffle, PutTwoByShuffle, PutThreeByShuffle,
                    SixteenByAvx2>(text, length, out);
}

bool HasAvx2() {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2;
}
#else
bool HasAvx2() {
  return false;
}
#endif

bool HasSsse3() {
#if defined(__GNUC__)
  static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
#else
  // CPUID leaf 1: SSSE3 is bit 9 of ECX.
  static const bool has_ssse3 = [] {
    int info[4];
    __cpuid(info, 1);
    return (info[2] & (1 << 9)) != 0;
  }();
#endif
  return has_ssse3;
}

#endif

}  // namespace

bool HasUtf8WritePath(Utf8WritePath path) {
  switch (path) {
    case Utf8WritePath::kPortable:
      return true;
#if defined(__SSE2__) || defined(_M_X64)
    case Utf8WritePath::kSse2:
      return true;
    case Utf8WritePath::kSsse3:
      return HasSsse3();
    case Utf8WritePath::kAvx2:
      return HasAvx2();
#else
    case Utf8WritePath::kSse2:
    case Utf8WritePath::kSsse3:
    case Utf8WritePath::kAvx2:
      return false;
#endif
  }
  return false;
}

size_t WriteUtf8By(Utf8WritePath path, const char16_t* text, size_t length,
                   uint8_t* out) {
  switch (path) {
#if PELK_AVX2_PATH
    case Utf8WritePath::kAvx2:
      return static_cast<size_t>(WriteAvx2(text, length, out) - out);
#endif
#if defined(__SSE2__) || defined(_M_X64)
    case Utf8WritePath::kSsse3:
      return static_cast<size_t>(WriteSsse3(text, length, out) - out);
    case Utf8WritePath::kSse2:
      return static_cast<size_t>(WriteSse2(text, length, out) - out);
#endif
    default:
      return static_cast<size_t>(WritePortable(text, length, 0, out) - out);
  }
}

size_t WriteUtf8Counted(const char16_t* text, size_t length, uint8_t* out) {
#if PELK_AVX2_PATH
  if (HasAvx2())
    return static_cast<size_t>(WriteAvx2(text, length, out) - out);
#endif
#if defined(__SSE2__) || defined(_M_X64)
  if (HasSsse3())
    return static_cast<size_t>(WriteSsse3(text, length, out) - out);
  return static_cast<size_t>(WriteSse2(text, length, out) - out);
#else
  return static_cast<size_t>(WritePortable(text, length, 0, out) - out);
#endif
}

void WriteUtf8(const char16_t* text, size_t length, uint8_t* out) {
  WriteUtf8Counted(text, length, out);
}

}  // namespace pelk
