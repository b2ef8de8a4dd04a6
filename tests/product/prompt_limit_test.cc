#include "bridge/prompt_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bridge/argument_record.h"
#include "tests/product/fake_cef.h"

namespace {

// The count must be the size that SerializeArguments really makes, for every
// kind of value and every kind of UTF-16 text.
TEST(PromptLimitTest, RecordSizeIsTheSerializedSize) {
  typedef FakeV8Value V;
  const struct {
    const char* what;
    CefV8ValueList arguments;
  } cases[] = {
      {"nothing", {}},
      {"skipped kinds and a null pointer",
       {V::Null(), V::Undefined(), V::Object(), nullptr}},
      {"bool, int, uint-as-double, -0, NaN",
       {V::Bool(true), V::Number(-7), V::Number(3e9), V::Number(-0.0),
        V::Number(std::nan(""))}},
      {"ASCII, 2 and 3 bytes", {V::String(u"a\u00e9\u20ac")}},
      {"embedded NUL", {V::String(std::u16string(u"a\0b", 3))}},
      {"surrogate pair", {V::String(u"\U0001F600")}},
      {"lone surrogates",
       {V::String(std::u16string(1, u'\xD800')),
        V::String(std::u16string(1, u'\xDC00')),
        V::String(std::u16string(u"\xD800\xD800", 2)),
        V::String(std::u16string(u"\xDC00\xD800x", 3))}},
      {"empty string", {V::String(u"")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<ArgumentRecord> record = SerializeArguments(c.arguments);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(ArgumentRecordSize(c.arguments), record->size());
  }
}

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
}

}  // namespace
