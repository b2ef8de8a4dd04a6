/*
 * Checks the JSON writer on strings, doubles, 32-bit integers and its size limit. Fixed rows pin
 * the exact text, while random input looks for cases the rows miss. Random strings are compared
 * with a second, simpler encoder kept here, and random doubles are read back with strtod and
 * compared bit for bit. Both generators start from fixed seeds, so a failing round comes up again
 * on the next run.
 */
#include "text/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace pelk {

namespace {

// The limit is the largest possible, so that only escaping and encoding decide the result.
std::string JsonOf(const std::u16string& text) {
  JsonText json(UINT64_MAX);
  json.AppendString(text.data(), text.size());
  EXPECT_TRUE(json.ok());
  return std::string(json.data(), json.size());
}

std::string NumberText(double value) {
  char text[kMaxJsonNumberText];
  return std::string(text, WriteJsonNumber(value, text));
}

// A unit at a time, as the rules say: the slow reference for random texts.
std::string ReferenceJson(const std::u16string& text) {
  // A high surrogate counts as half of a pair only if a low one follows; the length test keeps a
  // high surrogate at the very end from reading past the text.
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    char32_t code = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The ++i takes the second half, so the loop does not meet it again as a lone surrogate.
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c == u'"' || c == u'\\' || c < 0x20 ||
               (c >= 0xD800 && c <= 0xDFFF)) {
      const char* named = c == u'"'    ? "\\\""
                          : c == u'\\' ? "\\\\"
                          : c == u'\n' ? "\\n"
                          : c == u'\r' ? "\\r"
                          : c == u'\t' ? "\\t"
                          : c == u'\b' ? "\\b"
                          : c == u'\f' ? "\\f"
                                       : nullptr;
      if (named) {
        out += named;
      } else {
        // Six characters and the terminator need 7 bytes, as a 16-bit unit has at most four hex
        // digits.
        char hex[8];
        std::snprintf(hex, sizeof(hex), "\\u%04X", static_cast<unsigned>(c));
        out += hex;
      }
      // The escape is the whole output for this unit; going on would add the unit a second time as
      // UTF-8.
      continue;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // Lone surrogates were escaped above and never get here. U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out + "\"";
}

}  // namespace

TEST(JsonTextTest, StringsAreEscapedAsJsonWants) {
  // Texts with a zero unit pass their length, since a plain literal would end at the zero.
  // Surrogates in the wrong order are both escaped, and of two high ones before a low one only the
  // second forms a pair.
  const struct {
    std::u16string text;
    std::string json;
  } cases[] = {
      {u"", "\"\""},
      {u"plain", "\"plain\""},
      {u"a\"b\\c", "\"a\\\"b\\\\c\""},
      {u"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::u16string(u"\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001F\""},
      {u"\x7f/<", "\"\x7f/<\""},  // DEL, '/' and '<' stay as they are
      {u"caf\u00e9 \u20ac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {u"\U0001F600", "\"\xf0\x9f\x98\x80\""},
      {std::u16string(1, u'\xD800'), "\"\\uD800\""},
      {std::u16string(1, u'\xDFFF'), "\"\\uDFFF\""},
      {std::u16string(u"\xDE00\xD83D", 2), "\"\\uDE00\\uD83D\""},
      {std::u16string(u"\xD83D\xD83D\xDE00", 3), "\"\\uD83D\xf0\x9f\x98\x80\""},
      // Past one block of eight units, the special unit at its end.
      {u"0123456\"89abcdef\n", "\"0123456\\\"89abcdef\\n\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonOf(c.text), c.json);
  }
}

// Every unit kind at every position against the unit-at-a-time reference,
// so that no block boundary or pair split is missed.
TEST(JsonTextTest, RandomStringsMatchTheReference) {
  // Most of these sit on the edge of a rule: 0x1F and 0x20 for escapes, 0x7F and 0x800 for the
  // UTF-8 length, and both ends of each surrogate range with their neighbours.
  const char16_t pieces[] = {u'a', u'"', u'\\', u'\n', u'\x1f', u'\x20',
                             u'\x7f', u'\xe9', u'\x800', u'\xD7FF',
                             u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF',
                             u'\xE000', u'\xFFFF', u'\0'};
  uint32_t seed = 99;
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    // Rounds 0, 1000 and 2000 get 40000 to 42000 units; the others get 0 to 60, so empty texts
    // occur too.
    const size_t length = round % 1000 == 0 ? 40000 + round : round % 61;
    for (size_t i = 0; i < length; ++i) {
      // Unsigned arithmetic wraps by definition. The pick uses bits from 16 up because the low
      // bits of such a generator repeat quickly.
      seed = seed * 1664525 + 1013904223;
      // Mostly plain text, so that long runs meet the odd unit.
      const uint32_t pick = (seed >> 16) % 64;
      text += pick < sizeof(pieces) / sizeof(pieces[0]) ? pieces[pick] : u'x';
    }
    ASSERT_EQ(JsonOf(text), ReferenceJson(text)) << "round " << round;
  }
}

TEST(JsonTextTest, NumbersAreShortestAndPlacedAsScriptPrintsThem) {
  // Plain digits reach up to 1e20 and down to 0.000001; 1e21 and 1e-7 switch to an exponent. JSON
  // has no NaN or infinity, so these become null.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {7, "7"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {2147483648.0, "2147483648"},
      {123456789012, "123456789012"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-1.25e-7, "-1.25e-7"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(c.value), c.text);
  }
}

TEST(JsonTextTest, RandomNumbersReadBackExactly) {
  uint64_t bits = 0x0123456789ABCDEFu;
  for (int round = 0; round < 100000; ++round) {
    bits = bits * 6364136223846793005u + 1442695040888963407u;
    double value;
    // Random bits rather than random values reach every size of exponent, very small numbers
    // included.
    std::memcpy(&value, &bits, sizeof(value));
    // These are written as null, which strtod cannot turn back into the value.
    if (!std::isfinite(value))
      continue;
    const std::string text = NumberText(value);
    ASSERT_LE(text.size(), kMaxJsonNumberText);
    const double back = std::strtod(text.c_str(), nullptr);
    // Bits are compared because == would accept 0 for -0.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof(value)), 0) << text;
  }
}

TEST(JsonTextTest, IntsAsDigits) {
  // The smallest value has no positive counterpart in 32 bits, so its digits cannot come from a
  // plain negation.
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {-1, "-1"}, {2147483647, "2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) {
    char text[kMaxJsonNumberText];
    EXPECT_EQ(std::string(text, WriteJsonInt(c.value, text)), c.text);
  }
}

// A text refuses to pass its limit, at a string's run as at a single byte,
// and stays refused.
TEST(JsonTextTest, LimitIsKeptAndSticks) {
  // Limits count UTF-8 bytes written, not units read. Each text that fits fills its limit exactly
  // and is also tried with one byte less.
  const struct {
    uint64_t limit;
    std::u16string text;
    bool fits;
  } cases[] = {
      {7, u"abcde", true},    // quotes included: exactly the limit
      {6, u"abcde", false},
      {7, u"\U0001F600\xe9", false},  // 4 + 2 bytes and the quotes
      {8, u"\U0001F600\xe9", true},
      {5, u"\n\n", false},    // two escapes and the quotes: 6 bytes
      {6, u"\n\n", true},
      {300, std::u16string(299, u'x'), false},
  };
  for (const auto& c : cases) {
    JsonText json(c.limit);
    json.AppendString(c.text.data(), c.text.size());
    EXPECT_EQ(json.ok(), c.fits) << c.limit;
    EXPECT_EQ(json.over_limit(), !c.fits);
    // Holds after a refusal too: what was kept never exceeds the limit.
    EXPECT_LE(json.size(), c.limit);
    json.Append('x');
    // Only the refused rows are tested here: one more byte must not make them ok again.
    EXPECT_FALSE(json.ok() && !c.fits);
  }
}

}  // namespace pelk
