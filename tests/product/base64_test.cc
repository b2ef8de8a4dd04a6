/*
 * Checks the Base64 encoder against fixed vectors, its length function near the top of size_t, and
 * random input decoded back by two other decoders. Encode only adapts a string to the encoder's
 * pointer and size. The round trip tests length first, then alphabet, then content, so a failure
 * shows the first rule broken.
 */
#include "bridge/base64.h"
#include "pelk_hostkit/base64_decode.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "tests/product/whole_buffers.h"

namespace pelk {

namespace {

std::string Encode(const std::string& bytes) {
  return Base64Text(reinterpret_cast<const uint8_t*>(bytes.data()),
                      bytes.size());
}

TEST(Base64EncodeTest, KnownVectors) {
  const struct {
    // Holds its own length, so the eight-byte vector keeps the zero bytes at which a C string
    // would end.
    std::string input;
    const char* text;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {std::string("\x08\0\0\0\0\0\0\0", 8), "CAAAAAAAAAA="},
      {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Encode(c.input), c.text) << c.text;
}

TEST(Base64EncodeTest, OverflowingLengthGivesEmptyText) {
  EXPECT_EQ(Base64EncodedLength(SIZE_MAX), 0u);
  EXPECT_EQ(Base64EncodedLength(SIZE_MAX - 1), 0u);
  // The largest input whose text length still fits: SIZE_MAX / 4 groups of 3 bytes become as many
  // groups of 4 characters. One byte more would start another group and overflow.
  EXPECT_EQ(Base64EncodedLength(SIZE_MAX / 4 * 3), SIZE_MAX / 4 * 4);
}

// Every length from 0 to 600 and longer ones that the encoder takes in
// several pieces, random bytes, checked against the length rule and two
// independent decoders: OpenSSL's and the host kit's strict one.
TEST(Base64EncodeTest, RoundTripsThroughAnIndependentDecoder) {
  std::mt19937 random(12345);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 600; ++n)
    lengths.push_back(n);
  for (size_t n : {3071, 3072, 3073, 3074, 6144, 6145, 65537, 1 << 20 | 2})
    lengths.push_back(n);
  for (size_t n : lengths) {
    std::vector<uint8_t> input(n);
    for (uint8_t& b : input)
      b = static_cast<uint8_t>(random());
    const std::string text = Base64Text(input.data(), input.size());
    ASSERT_EQ(text.size(), ((n + 2) / 3) * 4) << n;
    ASSERT_EQ(text.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                  "0123456789+/="),
              std::string::npos);
    // The extra byte keeps the buffer from being empty when n is 0.
    std::vector<uint8_t> decoded(text.size() / 4 * 3 + 1);
    const int length = EVP_DecodeBlock(
        decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size()));
    ASSERT_GE(length, 0) << n;
    // EVP_DecodeBlock keeps the pad's zero bytes; the pad tells how many.
    size_t pad = 0;
    if (n > 0 && text[text.size() - 1] == '=')
      ++pad;
    if (n > 0 && text[text.size() - 2] == '=')
      ++pad;
    // With n = 4 the text has 8 characters, the decoder reports 6 bytes, and two pad signs bring
    // that down to 4.
    ASSERT_EQ(static_cast<size_t>(length) - pad, n);
    decoded.resize(n);
    ASSERT_EQ(decoded, input) << n;

    const pelk_hostkit::Base64Result strict = pelk_hostkit::Base64Decode(text);
    ASSERT_TRUE(strict.ok()) << n << ": " << strict.error;
    ASSERT_EQ(strict.bytes, input) << n;
  }
}

}  // namespace

}  // namespace pelk
