#include "text/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/cef_string_types.h"

namespace pelk {

namespace {

// Utf8Length and WriteUtf8 give CEF's own conversion of |text|, byte for
// byte.
void ExpectCefsBytes(const std::u16string& text) {
  cef_string_utf8_t cef = {nullptr, 0, nullptr};
  cef_string_utf16_to_utf8(text.data(), text.size(), &cef);
  const std::string expected(cef.str ? cef.str : "", cef.length);
  cef_string_utf8_clear(&cef);
  ASSERT_EQ(Utf8Length(text.data(), text.size()), expected.size());
  std::string written(expected.size(), '\0');
  WriteUtf8(text.data(), text.size(),
            reinterpret_cast<uint8_t*>(written.data()));
  ASSERT_EQ(written, expected);
}

// The product writes the text itself, straight into the ResultBlock: it must
// come out byte for byte as CEF's own conversion makes it.
TEST(Utf16ToUtf8Test, SameBytesAsCefsConversion) {
  const std::u16string cases[] = {
      u"",
      u"plain ASCII",
      std::u16string(u"nul\0inside", 10),
      u"\u007f\u0080\u07ff\u0800\uffff",
      u"caf\u00e9 \u20ac",
      u"\U00010000\U0001F600\U0010FFFF",
      std::u16string(1, u'\xD800'),
      std::u16string(1, u'\xDFFF'),
      std::u16string(u"\xD83D\xD83D\xDE00", 3),  // lone high, then a pair
      std::u16string(u"\xDE00\xD83D", 2),        // low first, high last
      std::u16string(u"a\xDC00" u"b", 3),
  };
  for (const std::u16string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(text.begin(), text.end())));
    ExpectCefsBytes(text);
  }
}

// Longer texts of every kind of unit in random order, so that every run
// length and position of a surrogate is met.
TEST(Utf16ToUtf8Test, RandomTextsMatchCefsConversion) {
  const char16_t pieces[] = {u'a', u'\x7f', u'\x80', u'\xe9', u'\x7ff',
                             u'\x800', u'\xffff', u'\xD800', u'\xDBFF',
                             u'\xDC00', u'\xDFFF', u'\0'};
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    // Now and then past the converter's 32768-unit blocks.
    const size_t length = round % 500 == 0 ? 70000 + round : round % 97;
    for (size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      // Mostly ASCII, as page text is.
      const uint32_t pick = (seed >> 16) % 24;
      text.push_back(pick < 12 ? u'x' : pieces[pick - 12]);
    }
    SCOPED_TRACE(round);
    ExpectCefsBytes(text);
    if (HasFatalFailure())
      return;
  }
}

// A pair, or a half of one, where the counting's vectors, its stretches of
// them or its end fall: at each of those edges the bytes are CEF's.
TEST(Utf16ToUtf8Test, SurrogatesAtEveryEdgeMatchCefsConversion) {
  for (size_t length : {size_t{2}, size_t{9}, size_t{16}, size_t{17},
                        size_t{32768}, size_t{32769}, size_t{32777}}) {
    for (size_t at : {size_t{0}, size_t{6}, size_t{7}, size_t{8},
                      size_t{15}, size_t{32766}, size_t{32767},
                      size_t{32768}, length - 2, length - 1}) {
      for (const char16_t* pair : {u"\xD83D\xDE00", u"\xD83Dx", u"x\xDE00",
                                   u"\xDE00\xD83D"}) {
        if (at + 2 > length)
          continue;
        std::u16string text(length, u'x');
        text[at] = pair[0];
        text[at + 1] = pair[1];
        SCOPED_TRACE(testing::Message() << length << " at " << at);
        ExpectCefsBytes(text);
        if (HasFatalFailure())
          return;
      }
    }
  }
}

}  // namespace

}  // namespace pelk
