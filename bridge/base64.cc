#include "bridge/base64.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELK_BASE64_AVX2 1
#endif

namespace pelk {

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// The two characters of every 12-bit value, the first in the low byte, so
// that one lookup gives half a group.
constexpr std::array<uint16_t, 4096> MakePairs() {
  std::array<uint16_t, 4096> pairs{};
  for (unsigned i = 0; i < 4096; ++i) {
    pairs[i] =
        static_cast<uint16_t>(static_cast<uint8_t>(kAlphabet[i >> 6]) |
                              (static_cast<uint8_t>(kAlphabet[i & 0x3F]) << 8));
  }
  return pairs;
}
constexpr std::array<uint16_t, 4096> kPairs = MakePairs();

uint64_t LoadBigEndian64(const uint8_t* data) {
  uint64_t value;
  std::memcpy(&value, data, sizeof(value));
  return __builtin_bswap64(value);
}

// Eight characters, first in the low byte, of the six bytes in the top 48
// bits of |bits|.
uint64_t EightChars(uint64_t bits) {
  return uint64_t{kPairs[(bits >> 52) & 0xFFF]} |
         (uint64_t{kPairs[(bits >> 40) & 0xFFF]} << 16) |
         (uint64_t{kPairs[(bits >> 28) & 0xFFF]} << 32) |
         (uint64_t{kPairs[(bits >> 16) & 0xFFF]} << 48);
}

// The same characters widened to sixteen bits each.
void StoreWide(uint64_t chars, char16_t* out) {
  for (int k = 0; k < 8; ++k)
    out[k] = static_cast<char16_t>((chars >> (8 * k)) & 0xFF);
}
void StoreWide(uint64_t chars, char* out) {
  std::memcpy(out, &chars, sizeof(chars));
}

template <typename Char>
void EncodeGroup(const uint8_t* data, Char* out) {
  const unsigned group =
      (unsigned{data[0]} << 16) | (unsigned{data[1]} << 8) | data[2];
  const unsigned high = kPairs[group >> 12];
  const unsigned low = kPairs[group & 0xFFF];
  out[0] = static_cast<Char>(high & 0xFF);
  out[1] = static_cast<Char>(high >> 8);
  out[2] = static_cast<Char>(low & 0xFF);
  out[3] = static_cast<Char>(low >> 8);
}

// Whole groups, six bytes per round while eight can be read.
template <typename Char>
size_t EncodeGroupsScalar(const uint8_t* data, size_t length, Char* out) {
  size_t i = 0;
  for (; i + 8 <= length; i += 6, out += 8)
    StoreWide(EightChars(LoadBigEndian64(data + i)), out);
  for (; i + 3 <= length; i += 3, out += 4)
    EncodeGroup(data + i, out);
  return i;
}

#if PELK_BASE64_AVX2

// Vector encoding, 24 bytes to 32 characters per round (the multiply and
// lookup method of Muła and Lemire). Each 128-bit lane takes 12 bytes.
__attribute__((target("avx2"))) __m256i EncodeVector(const uint8_t* data) {
  const __m256i in = _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 12)), 1);
  // Each 32-bit word gets the bytes b1 b0 b2 b1 of its group.
  const __m256i words = _mm256_shuffle_epi8(
      in, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1,
                           0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  // One 6-bit value per byte, most significant first.
  const __m256i t0 = _mm256_and_si256(words, _mm256_set1_epi32(0x0FC0FC00));
  const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
  const __m256i t2 = _mm256_and_si256(words, _mm256_set1_epi32(0x003F03F0));
  const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
  const __m256i sextets = _mm256_or_si256(t1, t3);
  // The offset from each value to its character, picked by its range:
  // 0..25 'A', 26..51 'a', 52..61 '0', 62 '+', 63 '/'.
  __m256i range = _mm256_subs_epu8(sextets, _mm256_set1_epi8(51));
  const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), sextets);
  range = _mm256_or_si256(range, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
  const __m256i offsets = _mm256_setr_epi8(
      'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
      'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm256_add_epi8(_mm256_shuffle_epi8(offsets, range), sextets);
}

// Each round reads 28 bytes and encodes 24 of them.
__attribute__((target("avx2"))) size_t EncodeGroupsAvx2(const uint8_t* data,
                                                        size_t length,
                                                        char* out) {
  size_t i = 0;
  for (; i + 28 <= length; i += 24, out += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        EncodeVector(data + i));
  }
  return i;
}

__attribute__((target("avx2"))) size_t EncodeGroupsAvx2(const uint8_t* data,
                                                        size_t length,
                                                        char16_t* out) {
  size_t i = 0;
  for (; i + 28 <= length; i += 24, out += 32) {
    const __m256i chars = EncodeVector(data + i);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chars)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out + 16),
        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chars, 1)));
  }
  return i;
}

bool HasAvx2() {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2;
}

template <typename Char>
size_t EncodeGroups(const uint8_t* data, size_t length, Char* out) {
  const size_t vector_bytes =
      HasAvx2() ? EncodeGroupsAvx2(data, length, out) : 0;
  return vector_bytes + EncodeGroupsScalar(data + vector_bytes,
                                           length - vector_bytes,
                                           out + vector_bytes / 3 * 4);
}

#else

template <typename Char>
size_t EncodeGroups(const uint8_t* data, size_t length, Char* out) {
  return EncodeGroupsScalar(data, length, out);
}

#endif  // PELK_BASE64_AVX2

template <typename Char>
void EncodeLastGroup(const uint8_t* data, size_t length, Char* out) {
  const unsigned second = length > 1 ? data[1] : 0;
  const unsigned group = (unsigned{data[0]} << 16) | (second << 8);
  out[0] = static_cast<Char>(kAlphabet[group >> 18]);
  out[1] = static_cast<Char>(kAlphabet[(group >> 12) & 0x3F]);
  out[2] =
      static_cast<Char>(length > 1 ? kAlphabet[(group >> 6) & 0x3F] : kPad);
  out[3] = static_cast<Char>(kPad);
}

}  // namespace

size_t Base64EncodedLength(size_t length) {
  // Four characters for every started group of three bytes. Near the top of
  // the range the sum or the product wraps and comes out below |length|.
  const size_t encoded = ((length + 2) / 3) * 4;
  return encoded < length ? 0 : encoded;
}

size_t Base64EncodeGroups(const uint8_t* data, size_t length, char* out) {
  return EncodeGroups(data, length, out);
}

size_t Base64EncodeGroups(const uint8_t* data, size_t length, char16_t* out) {
  return EncodeGroups(data, length, out);
}

void Base64EncodeLastGroup(const uint8_t* data, size_t length, char* out) {
  EncodeLastGroup(data, length, out);
}

void Base64EncodeLastGroup(const uint8_t* data, size_t length, char16_t* out) {
  EncodeLastGroup(data, length, out);
}

}  // namespace pelk
