// The host's decoder against OpenSSL's over random bytes: both must give
// back the bytes that were encoded.
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelk_hostkit/base64_decode.h"
#include "pelk_hostkit/wire_format.h"

namespace {

TEST(Base64AgreementTest, MatchesOpenSslOverRandomInputs) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes(random() % 200);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  bytes.data(), static_cast<int>(bytes.size()));
    text.resize(n);

    auto ours = pelk_hostkit::Base64Decode(text);
    ASSERT_TRUE(ours.ok()) << text << ": " << ours.error;
    EXPECT_EQ(ours.bytes, bytes);

    // EVP_DecodeBlock keeps the pad bytes as zeros; drop them to compare.
    std::vector<uint8_t> theirs(text.size() / 4 * 3 + 1);
    const int m = EVP_DecodeBlock(
        theirs.data(), reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size()));
    ASSERT_GE(m, 0);
    const size_t pads = text.size() >= 2 ? (text[text.size() - 1] == '=') +
                                               (text[text.size() - 2] == '=')
                                         : 0;
    theirs.resize(m - pads);
    EXPECT_EQ(ours.bytes, theirs);
  }
}

// Strings OpenSSL refuses are refused here too.
TEST(Base64AgreementTest, RejectsWhatOpenSslRejects) {
  std::mt19937 random(7);
  const char kChars[] = "AZaz09+/=-_.! ";
  for (int round = 0; round < 5000; ++round) {
    std::string text(4 * (1 + random() % 3), 'A');
    for (char& c : text) c = kChars[random() % (sizeof kChars - 1)];
    std::vector<uint8_t> out(text.size());
    const int m = EVP_DecodeBlock(
        out.data(), reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size()));
    if (m < 0) {
      EXPECT_FALSE(pelk_hostkit::Base64Decode(text).ok()) << text;
    }
  }
}

// The second form's message, read as a first-form host would read it, is
// no Base64 to OpenSSL either.
TEST(Base64AgreementTest, TheSecondFormsMarkerIsNoBase64) {
  const std::string marker = std::string(pelk_wire::kSyncPromptInDefault)
                                 .substr(pelk_wire::kSyncPromptPrefixLength);
  std::vector<uint8_t> out(marker.size());
  EXPECT_LT(EVP_DecodeBlock(out.data(),
                            reinterpret_cast<const unsigned char*>(marker.data()),
                            static_cast<int>(marker.size())),
            0);
  EXPECT_FALSE(pelk_hostkit::Base64Decode(marker).ok());
}

}  // namespace
