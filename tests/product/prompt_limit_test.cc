#include "bridge/prompt_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bridge/argument_record.h"
#include "tests/product/fake_cef.h"

namespace {

// The largest record is the one whose script still fits: one byte more
// would make it longer than V8's longest string.
TEST(PromptLimitTest, LargestRecordWhoseScriptFits) {
  ASSERT_EQ(kMaxScriptLength, (uint64_t{1} << 29) - 24);
  auto script_length = [](uint64_t record, size_t fixed) {
    return fixed + (record + 2) / 3 * 4;
  };
  // 38 characters around the Base64 text, as in the prompt script.
  const struct {
    size_t fixed;
    size_t largest;
  } cases[] = {
      {38, 402653136},  // 536870848 Base64 characters: 536870886 in all
      {41, 402653133},
      {0, 402653166},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixed);
    EXPECT_EQ(MaxPromptRecordSize(c.fixed), c.largest);
    EXPECT_LE(script_length(c.largest, c.fixed), kMaxScriptLength);
    EXPECT_GT(script_length(c.largest + 1, c.fixed), kMaxScriptLength);
  }
  EXPECT_EQ(MaxPromptRecordSize(kMaxScriptLength + 1), 0u);
}

// A record is read against a limit: a string that would pass it is refused
// on its UTF-8 size, whatever its text (lone surrogates count as U+FFFD).
TEST(PromptLimitTest, RecordReadStopsAtTheLimit) {
  typedef FakeV8Value V;
  const struct {
    const char* what;
    std::u16string text;
    size_t utf8_length;
  } cases[] = {
      {"ASCII", u"abc", 3},
      {"2 and 3 bytes", u"\u00e9\u20ac", 5},
      {"a pair", u"\U0001F600", 4},
      {"lone surrogates", std::u16string(u"\xD800\xDC00\xDC00", 3), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CefV8ValueList arguments = {V::Bool(true), V::String(c.text)};
    const size_t exact = 8 + 2 + 5 + c.utf8_length;
    ASSERT_EQ(SerializeArguments(arguments)->size(), exact);
    ArgumentRecordSource fits;
    EXPECT_TRUE(fits.Read(arguments, exact));
    EXPECT_EQ(fits.size(), exact);
    ArgumentRecordSource too_large;
    EXPECT_FALSE(too_large.Read(arguments, exact - 1));
  }
}

}  // namespace
