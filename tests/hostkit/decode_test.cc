// Tables of good and bad inputs for the host's Base64 and record decoders.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelk_hostkit/argument_record.h"
#include "pelk_hostkit/base64_decode.h"
#include "pelk_hostkit/sync_prompt.h"

namespace {

using pelk_hostkit::ArgumentRecordResult;
using pelk_hostkit::Base64Decode;
using pelk_hostkit::DecodeArgumentRecord;
using pelk_hostkit::RecordValue;

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(Base64DecodeTest, DecodesRfc4648Vectors) {
  const struct {
    const char* text;
    const char* bytes;
  } kCases[] = {
      {"", ""},         {"Zg==", "f"},        {"Zm8=", "fo"},
      {"Zm9v", "foo"},  {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"}, {"YQ==", "a"},  {"YWI=", "ab"},
      {"YWJj", "abc"},  {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : kCases) {
    auto result = Base64Decode(c.text);
    ASSERT_TRUE(result.ok()) << c.text << ": " << result.error;
    EXPECT_EQ(result.bytes, Bytes(c.bytes)) << c.text;
  }
  auto header = Base64Decode("CAAAAAAAAAA=");
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header.bytes, (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Base64DecodeTest, RejectsEveryMalformedForm) {
  const std::string kBad[] = {
      "Z",  "Zg",   "Zg=",  "Zm9vY",     // length not a multiple of 4
      "Zg==Zg==",                        // pads before the last group
      "=Zg=", "Z===", "====",            // pads in the first two places
      "Zg=a",                            // data after a pad
      "Zh==", "Zm9=",                    // non-zero pad bits
      "Zm9v\n", "Zm 9", "Zm9-", "Zm9_",  // outside the alphabet
      "Zm9\x80", std::string("Zm9\0", 4),
  };
  for (const std::string& input : kBad) {
    auto result = Base64Decode(input);
    EXPECT_FALSE(result.ok()) << "accepted '" << input << "'";
    EXPECT_TRUE(result.bytes.empty()) << input;
  }
}

std::vector<uint8_t> Hex(std::initializer_list<int> bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(ArgumentRecordTest, DecodesTheWorkedExamples) {
  // The string ab, 7, true, null and 2.5: 31 bytes, 5 arguments, 4 values.
  auto worked = DecodeArgumentRecord(Hex(
      {0x1F, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
       0x00, 0x00, 0x61, 0x62, 0x02, 0x07, 0x00, 0x00, 0x00, 0x01, 0x01,
       0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40}));
  ASSERT_TRUE(worked.ok()) << worked.error;
  EXPECT_EQ(worked.record.length, 31u);
  EXPECT_EQ(worked.record.count, 5u);
  EXPECT_EQ(worked.record.values,
            (std::vector<RecordValue>{std::string("ab"), int32_t{7}, true,
                                      2.5}));

  const struct {
    std::vector<uint8_t> bytes;
    uint32_t count;
    std::vector<RecordValue> values;
  } kCases[] = {
      {Hex({8, 0, 0, 0, 0, 0, 0, 0}), 0, {}},
      {Hex({8, 0, 0, 0, 3, 0, 0, 0}), 3, {}},
      {Hex({18, 0, 0, 0, 3, 0, 0, 0, 2, 1, 0, 0, 0, 2, 2, 0, 0, 0}),
       3,
       {int32_t{1}, int32_t{2}}},
      {Hex({12, 0, 0, 0, 2, 0, 0, 0, 1, 1, 1, 0}), 2, {true, false}},
      {Hex({13, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF}),
       1,
       {int32_t{-1}}},
      {Hex({17, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
       1,
       {1.5}},
      {Hex({13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}), 1, {std::string()}},
      {Hex({15, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0xA9}),
       1,
       {std::string("\xC3\xA9")}},
      {Hex({16, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'}),
       1,
       {std::string("a\0b", 3)}},
  };
  for (const auto& c : kCases) {
    auto result = DecodeArgumentRecord(c.bytes);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.record.count, c.count);
    EXPECT_EQ(result.record.values, c.values);
  }
}

TEST(ArgumentRecordTest, RejectsEveryMalformedForm) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } kCases[] = {
      {"empty", {}},
      {"shorter than the header", Hex({7, 0, 0, 0, 0, 0, 0})},
      {"length field too large", Hex({9, 0, 0, 0, 0, 0, 0, 0})},
      {"length field too small", Hex({8, 0, 0, 0, 1, 0, 0, 0, 1, 1})},
      {"length field beyond 2^31", Hex({8, 0, 0, 0x80, 0, 0, 0, 0})},
      {"count smaller than the values", Hex({10, 0, 0, 0, 0, 0, 0, 0, 1, 1})},
      {"count negative", Hex({8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"unknown tag 4", Hex({10, 0, 0, 0, 1, 0, 0, 0, 4, 0})},
      {"unknown tag 0xFF", Hex({9, 0, 0, 0, 1, 0, 0, 0, 0xFF})},
      {"bool byte 2", Hex({10, 0, 0, 0, 1, 0, 0, 0, 1, 2})},
      {"bool without payload", Hex({9, 0, 0, 0, 1, 0, 0, 0, 1})},
      {"int cut short", Hex({12, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0})},
      {"double cut short",
       Hex({16, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0})},
      {"string length cut short", Hex({11, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0})},
      {"string past the end", Hex({14, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 'a'})},
      {"string length near 2^32",
       Hex({14, 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
  };
  for (const auto& c : kCases) {
    // A copy of exactly the record's size, so that a read past the end
    // shows under a memory checker.
    std::vector<uint8_t> exact(c.bytes);
    auto result = DecodeArgumentRecord(exact.data(), exact.size());
    EXPECT_FALSE(result.ok()) << c.what;
  }
}

TEST(ArgumentRecordTest, EveryCutInsideAValueIsAnError) {
  const std::vector<uint8_t> worked = Hex(
      {0x1F, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
       0x00, 0x00, 0x61, 0x62, 0x02, 0x07, 0x00, 0x00, 0x00, 0x01, 0x01,
       0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40});
  for (size_t n = 0; n < worked.size(); ++n) {
    if (n == 8 || n == 15 || n == 20 || n == 22) continue;  // value ends
    std::vector<uint8_t> cut(worked.begin(), worked.begin() + n);
    if (n >= 4) cut[0] = static_cast<uint8_t>(n);  // a consistent length
    EXPECT_FALSE(DecodeArgumentRecord(cut).ok()) << n << " bytes";
  }
}

}  // namespace

namespace {

using pelk_hostkit::DecodeSyncPrompt;

// The record of one string of |n| 'x's, in Base64.
std::string StringRecordBase64(size_t n) {
  std::string record(13 + n, 'x');
  const uint32_t size = static_cast<uint32_t>(record.size());
  const uint8_t head[13] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                            static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24),
                            1, 0, 0, 0, 0,
                            static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                            static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
  std::memcpy(record.data(), head, sizeof(head));
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < record.size(); i += 3) {
    uint32_t group = static_cast<uint8_t>(record[i]) << 16;
    if (i + 1 < record.size()) group |= static_cast<uint8_t>(record[i + 1]) << 8;
    if (i + 2 < record.size()) group |= static_cast<uint8_t>(record[i + 2]);
    text.push_back(kAlphabet[group >> 18]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(i + 1 < record.size() ? kAlphabet[(group >> 6) & 63] : '=');
    text.push_back(i + 2 < record.size() ? kAlphabet[group & 63] : '=');
  }
  return text;
}

// Both texts of the dialog as the host's handler gets them, in both
// encodings: ordinary prompts, calls in either form, broken data.
TEST(SyncPromptTest, TellsCallsFromPromptsAndDecodesBothForms) {
  const std::u16string kFirst = u"type=executeInPelkSync;data=";
  const std::u16string kSecond = u"type=executeInPelkSync;data=@default";
  const struct {
    std::u16string message;
    std::u16string default_text;
    bool is_sync_call;
    bool ok;
    bool in_default_text;
    std::vector<RecordValue> values;
  } kCases[] = {
      {u"Your name?", u"", false, false, false, {}},
      {u"Your name?", u"CAAAAAAAAAA=", false, false, false, {}},
      {u"type=executeInPelkSync;dat", u"", false, false, false, {}},
      {kFirst + u"FAAAAAIAAAAAAgAAAGFiAgcAAAA=", u"", true, true, false,
       {std::string("ab"), int32_t{7}}},
      // The first form reads the message only, whatever the default says.
      {kFirst + u"CAAAAAAAAAA=", u"FAAAAAIAAAAAAgAAAGFiAgcAAAA=", true, true,
       false, {}},
      {kSecond, u"FAAAAAIAAAAAAgAAAGFiAgcAAAA=", true, true, true,
       {std::string("ab"), int32_t{7}}},
      {kSecond, u"", true, false, true, {}},  // no header
      {kSecond, u"CAAAAAAAAAA", true, false, true, {}},
      {kSecond, u"CAAAAAAAAAA\u013D", true, false, true, {}},
      // Anything after the marker makes it first-form data, which it is not.
      {kSecond + u"=", u"CAAAAAAAAAA=", true, false, false, {}},
      {kFirst, u"", true, false, false, {}},  // no header
      {kFirst + u"CAAAAAAAAAA", u"", true, false, false, {}},
      {kFirst + u"CAAAAAAAAAA\u0100", u"", true, false, false, {}},
      // A unit whose low byte is a Base64 character must not pass as it.
      {kFirst + u"CAAAAAAAAAA\u013D", u"", true, false, false, {}},
      {kFirst + u"CQAAAAAAAAA=", u"", true, false, false, {}},  // length 9
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.message.begin(), c.message.end()) + " / " +
                 std::string(c.default_text.begin(), c.default_text.end()));
    auto ascii = [](const std::u16string& text) {
      std::string utf8;
      for (char16_t unit : text)
        if (unit < 0x80) utf8.push_back(static_cast<char>(unit));
      return utf8;
    };
    const auto wide = DecodeSyncPrompt(std::u16string_view(c.message),
                                       std::u16string_view(c.default_text));
    EXPECT_EQ(wide.is_sync_call, c.is_sync_call);
    EXPECT_EQ(wide.ok(), c.ok) << wide.error;
    EXPECT_EQ(wide.ok() || !c.is_sync_call, wide.error.empty());
    EXPECT_EQ(wide.in_default_text, c.in_default_text);
    if (c.ok) {
      EXPECT_EQ(wide.record.values, c.values);
    }
    const std::string message = ascii(c.message);
    const std::string default_text = ascii(c.default_text);
    if (message.size() == c.message.size() &&
        default_text.size() == c.default_text.size()) {
      const auto narrow = DecodeSyncPrompt(std::string_view(message),
                                           std::string_view(default_text));
      EXPECT_EQ(narrow.is_sync_call, c.is_sync_call);
      EXPECT_EQ(narrow.ok(), c.ok);
      EXPECT_EQ(narrow.in_default_text, c.in_default_text);
      EXPECT_EQ(narrow.record.values, wide.record.values);
    }
  }
}

// Around the dialog's limit: a record of 7,659 bytes still travels in the
// message (28 + 10,212 units), one of 7,660 does not fit there; cut to the
// limit as Chromium cuts it, the first form is refused, while the second
// form carries any size whole.
TEST(SyncPromptTest, ACutMessageIsRefusedAndTheDefaultTextCarriesAnySize) {
  const std::string kFirst = "type=executeInPelkSync;data=";
  const std::string fits = kFirst + StringRecordBase64(7659 - 13);
  EXPECT_EQ(fits.size(), pelk_wire::kDialogMessageMaxUnits);
  EXPECT_TRUE(DecodeSyncPrompt(std::string_view(fits), std::string_view()).ok());

  const std::string longer = kFirst + StringRecordBase64(7660 - 13);
  EXPECT_GT(longer.size(), pelk_wire::kDialogMessageMaxUnits);
  const std::string cut = longer.substr(0, pelk_wire::kDialogMessageMaxUnits);
  const auto refused = DecodeSyncPrompt(std::string_view(cut), std::string_view());
  EXPECT_TRUE(refused.is_sync_call);
  EXPECT_FALSE(refused.ok());

  for (size_t n : {size_t{7660} - 13, size_t{1} << 20}) {
    const auto whole = DecodeSyncPrompt(
        std::string_view(pelk_wire::kSyncPromptInDefault),
        std::string_view(StringRecordBase64(n)));
    ASSERT_TRUE(whole.ok()) << whole.error;
    ASSERT_EQ(whole.record.values.size(), 1u);
    EXPECT_EQ(std::get<std::string>(whole.record.values[0]), std::string(n, 'x'));
  }
}

// A host that knows only the first form reads the text after the prefix as
// Base64: the second form's marker is no Base64 at all, and no record.
TEST(SyncPromptTest, AFirstFormOnlyDecoderRefusesTheSecondForm) {
  const std::string marker = std::string(pelk_wire::kSyncPromptInDefault)
                                 .substr(pelk_wire::kSyncPromptPrefixLength);
  EXPECT_FALSE(Base64Decode(marker).ok());
  // Even a decoder that skipped every character outside the alphabet would
  // keep at most 7 characters: fewer bytes than a record's header.
  size_t kept = 0;
  for (char c : marker)
    kept += std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
  EXPECT_LT(kept / 4 * 3 + 3, pelk_wire::kRecordHeaderSize);
}

}  // namespace
