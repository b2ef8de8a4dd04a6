#include "bridge/prompt_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bridge/argument_record.h"
#include "tests/product/fake_cef.h"

namespace {

TEST(PromptLimitTest, ScriptFitsUpToV8sLongestString) {
  // 38 characters around the Base64 text, as in the prompt script.
  constexpr size_t kFixed = 38;
  ASSERT_EQ(kMaxScriptLength, (uint64_t{1} << 29) - 24);
  // 402653136 bytes give 536870848 Base64 characters: 536870886 in all.
  const struct {
    uint64_t record_size;
    size_t fixed;
    bool fits;
  } cases[] = {
      {8, kFixed, true},
      {402653136, kFixed, true},
      {402653137, kFixed, false},
      {402653136, kFixed + 3, false},
      {uint64_t{1} << 40, kFixed, false},
      {8, kMaxScriptLength + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record_size);
    EXPECT_EQ(PromptScriptFits(c.record_size, c.fixed), c.fits);
  }
  EXPECT_EQ(MaxPromptRecordSize(kFixed), 402653136u);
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
