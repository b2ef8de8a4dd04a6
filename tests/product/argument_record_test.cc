#include "bridge/argument_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/product/fake_cef.h"
#include "tests/product/whole_buffers.h"

namespace pelk {

namespace {

typedef std::vector<uint8_t> Bytes;

struct RecordCase {
  const char* what;
  CefV8ValueList arguments;
  Bytes expected;
};

Bytes Header(uint32_t length, uint32_t count) {
  return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0, 0,
          static_cast<uint8_t>(count), 0, 0, 0};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<RecordCase> Cases() {
  typedef FakeV8Value V;
  return {
      {"no arguments", {}, Header(8, 0)},
      {"only skipped kinds", {V::Null(), V::Undefined(), V::Object()},
       Header(8, 3)},
      {"1, null, 2", {V::Number(1), V::Null(), V::Number(2)},
       Concat({Header(18, 3), {0x02, 1, 0, 0, 0}, {0x02, 2, 0, 0, 0}})},
      {"true and false", {V::Bool(true), V::Bool(false)},
       Concat({Header(12, 2), {0x01, 0x01, 0x01, 0x00}})},
      {"-1", {V::Number(-1)},
       Concat({Header(13, 1), {0x02, 0xFF, 0xFF, 0xFF, 0xFF}})},
      {"1.5", {V::Number(1.5)},
       Concat({Header(17, 1), {0x03, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}})},
      {"empty string", {V::String(u"")},
       Concat({Header(13, 1), {0x00, 0, 0, 0, 0}})},
      {"U+00E9", {V::String(u"\u00e9")},
       Concat({Header(15, 1), {0x00, 2, 0, 0, 0, 0xC3, 0xA9}})},
      {"U+0000 inside", {V::String(std::u16string(u"a\0b", 3))},
       Concat({Header(16, 1), {0x00, 3, 0, 0, 0, 'a', 0x00, 'b'}})},
      {"lone surrogate", {V::String(std::u16string(1, u'\xD800'))},
       Concat({Header(16, 1), {0x00, 3, 0, 0, 0, 0xEF, 0xBF, 0xBD}})},
      // CEF calls 2^31 .. 2^32-1 ints but wraps GetIntValue: sent as double.
      {"3000000000", {V::Number(3000000000.0)},
       Concat({Header(17, 1), {0x03, 0, 0, 0, 0xC0, 0x0B, 0x5A, 0xE6, 0x41}})},
      {"2147483647 stays an int", {V::Number(2147483647.0)},
       Concat({Header(13, 1), {0x02, 0xFF, 0xFF, 0xFF, 0x7F}})},
      {"worked example",
       {V::String(u"ab"), V::Number(7), V::Bool(true), V::Null(),
        V::Number(2.5)},
       {0x1F, 0, 0, 0, 5, 0, 0, 0,                      //
        0x00, 0x02, 0, 0, 0, 0x61, 0x62,                //
        0x02, 0x07, 0, 0, 0,                            //
        0x01, 0x01,                                     //
        0x03, 0, 0, 0, 0, 0, 0, 0x04, 0x40}},
      {"ab and 7", {V::String(u"ab"), V::Number(7)},
       Concat({Header(20, 2), {0x00, 2, 0, 0, 0, 'a', 'b'}, {0x02, 7, 0, 0, 0}})},
  };
}

TEST(ArgumentRecordSourceTest, GivesTheExactBytes) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::optional<Bytes> record = RecordBytes(c.arguments);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, c.expected);
  }
}

}  // namespace

}  // namespace pelk
