/*
 * Checks the byte record made from a list of script arguments, with fake V8 values standing in for
 * an engine. Short argument lists sit in a table beside hand-written bytes and go through
 * RecordBytes. Long strings go through ArgumentRecordSource, which first reads the arguments, then
 * gives its size, then writes through a callback; their expected text comes from
 * cef_string_utf16_to_utf8.
 */
#include "bridge/argument_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/cef_string_types.h"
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

// The total length counts these 8 bytes too. Only its low 16 bits and the low 8 bits of the count
// are written, so this serves records under 65,536 bytes with under 256 arguments.
Bytes Header(uint32_t length, uint32_t count) {
  return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0, 0,
          static_cast<uint8_t>(count), 0, 0, 0};
}

// Lengths are not worked out here: each Header passed in must already state the whole total.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Null, undefined and object arguments add no bytes but are still counted: 1, null, 2 gives 8 + 5
// + 5 = 18 bytes and a count of 3. Other entries start with a kind byte: 0x00 string (4-byte UTF-8
// length, then text), 0x01 bool, 0x02 four-byte int, 0x03 eight-byte double.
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

// A long string's text is written in place after its head: a pair, a lone
// half or a 3-byte letter anywhere in it comes out as CEF converts it, and
// the record is as long as it says, whether the string was counted first or
// only bounded at three bytes a unit.
TEST(ArgumentRecordSourceTest, LongStringsGiveCefsBytesWhereverTheirSpecialUnitsFall) {
  const std::u16string specials[] = {
      std::u16string(u"\xD83D\xDE00", 2), std::u16string(1, u'\xD83D'),
      std::u16string(1, u'\xDE00'),         std::u16string(u"\xDE00\xD83D", 2),
      std::u16string(1, u'\0'),             std::u16string(1, u'\uffff')};
  // These letters take one, two and three UTF-8 bytes per unit.
  for (char16_t background : {u'x', u'\u00e9', u'\u4e2d'}) {
    // At 4095 and 8191 a two-unit special straddles a multiple of 4096; at 12286 it ends the text
    // exactly.
    for (size_t at : {size_t{4094}, size_t{4095}, size_t{4096}, size_t{8191},
                      size_t{12286}}) {
      for (const std::u16string& special : specials) {
        std::u16string text(12288, background);
        text.replace(at, special.size(), special);
        SCOPED_TRACE(testing::Message() << int{background} << " at " << at
                                        << ", " << int{special[0]});
        cef_string_utf8_t cef = {nullptr, 0, nullptr};
        cef_string_utf16_to_utf8(text.data(), text.size(), &cef);
        // Copied before the clear below releases the converted buffer.
        const Bytes utf8(cef.str, cef.str + cef.length);
        cef_string_utf8_clear(&cef);
        // Header, then kind byte and length, then text. One lone half among x's gives 12287 + 3 =
        // 12290 text bytes, so 12303 in all.
        const uint32_t size = static_cast<uint32_t>(8 + 5 + utf8.size());
        const Bytes expected = Concat(
            {{static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
              static_cast<uint8_t>(size >> 16), 0, 1, 0, 0, 0},
             {0x00, static_cast<uint8_t>(utf8.size()),
              static_cast<uint8_t>(utf8.size() >> 8),
              static_cast<uint8_t>(utf8.size() >> 16), 0},
             utf8});

        // A limit of the exact size leaves no room for the bound.
        for (size_t limit : {kMaxArgumentRecordSize, expected.size()}) {
          ArgumentRecordSource source;
          ASSERT_TRUE(source.Read({FakeV8Value::String(text)}, limit));
          ASSERT_EQ(source.size(), expected.size());
          Bytes record;
          // Appending keeps the check independent of how many pieces WriteTo hands over.
          source.WriteTo([&record](const uint8_t* bytes, size_t length) {
            record.insert(record.end(), bytes, bytes + length);
          });
          ASSERT_EQ(record, expected) << limit;
        }
      }
    }
  }
}

}  // namespace

}  // namespace pelk
