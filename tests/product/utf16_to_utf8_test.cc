#include "text/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/cef_string_types.h"

namespace pelk {

namespace {

constexpr Utf8WritePath kPaths[] = {
    Utf8WritePath::kPortable, Utf8WritePath::kSse2, Utf8WritePath::kSsse3,
    Utf8WritePath::kAvx2};

const char* PathName(Utf8WritePath path) {
  switch (path) {
    case Utf8WritePath::kPortable:
      return "portable";
    case Utf8WritePath::kSse2:
      return "SSE2";
    case Utf8WritePath::kSsse3:
      return "SSSE3";
    case Utf8WritePath::kAvx2:
      return "AVX2";
  }
  return "?";
}

// The bytes each path writes into a buffer of exactly |size| bytes; a guard
// after it shows a write past the end.
std::string WrittenBy(Utf8WritePath path, const std::u16string& text,
                      size_t size) {
  constexpr char kGuard[] = "GUARD-GUARD-GUARD-GUARD";
  std::string written(size + sizeof(kGuard), '\xAA');
  std::memcpy(written.data() + size, kGuard, sizeof(kGuard));
  WriteUtf8By(path, text.data(), text.size(),
              reinterpret_cast<uint8_t*>(written.data()));
  EXPECT_EQ(std::memcmp(written.data() + size, kGuard, sizeof(kGuard)), 0)
      << PathName(path) << " wrote past the end";
  written.resize(size);
  return written;
}

// Utf8Length and every path of WriteUtf8 (the one the processor picks
// included) give CEF's own conversion of |text|, byte for byte.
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
  for (Utf8WritePath path : kPaths) {
    if (!HasUtf8WritePath(path))
      continue;
    ASSERT_EQ(WrittenBy(path, text, expected.size()), expected)
        << PathName(path);
  }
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
        // ASCII around it (runs the counting skips) or Latin-1 (counted
        // unit by unit, in stretches of 32768).
        for (char16_t background : {u'x', u'\u00e9'}) {
          if (at + 2 > length)
            continue;
          std::u16string text(length, background);
          text[at] = pair[0];
          text[at + 1] = pair[1];
          SCOPED_TRACE(testing::Message() << length << " at " << at << " in "
                                          << int{background});
          ExpectCefsBytes(text);
          if (HasFatalFailure())
            return;
        }
      }
    }
  }
}

// Every length from 0 to 80 (around the eight-unit steps, the sixteen-unit
// ASCII runs and the margin before the unit-at-a-time end), for each kind of
// text: each path writes exactly CEF's bytes and nothing past them.
TEST(Utf16ToUtf8Test, EveryShortLengthOfEachKindMatchesCefsConversion) {
  struct Kind {
    const char* name;
    std::u16string units;  // repeated to the length
  } kinds[] = {
      {"ASCII", u"abcdefghij"},
      {"Latin-1 mix", u"caf\u00e9 na\u00efve \u00fc"},
      {"two bytes only", u"\u00e9\u07ff\u0080\u0416"},
      {"CJK", u"\u4e2d\u6587\u65e5\u672c\uac00"},
      {"one to three bytes", u"a\u00e9\u4e2d\uffff\u0800\u007f\u0080"},
      {"U+0000 and U+FFFF", std::u16string(u"\0\uffff\ue000\0x", 5)},
      {"pairs", u"\U0001F600a\U00010000\U0010FFFF"},
      {"lone surrogates", std::u16string(u"\xDC00" u"a\xD800\xDBFF\u00e9", 5)},
  };
  for (const Kind& kind : kinds) {
    for (size_t length = 0; length <= 80; ++length) {
      std::u16string text;
      for (size_t i = 0; i < length; ++i)
        text.push_back(kind.units[i % kind.units.size()]);
      SCOPED_TRACE(testing::Message() << kind.name << ", " << length);
      ExpectCefsBytes(text);
      if (HasFatalFailure())
        return;
    }
  }
}

// One special unit or pair in ASCII, Latin-1 or CJK text, at every place of
// a text of 0 to 64 units: a pair split where a step or a run ends, a high
// half as the last unit, a low half as the first, U+0000 and U+FFFF among
// vector lanes.
TEST(Utf16ToUtf8Test, OneSpecialPieceAtEveryPlaceMatchesCefsConversion) {
  const char16_t backgrounds[] = {u'x', u'\u00e9', u'\u4e2d'};
  const std::u16string pieces[] = {
      std::u16string(u"\xD83D\xDE00", 2), std::u16string(1, u'\xD83D'),
      std::u16string(1, u'\xDE00'),         std::u16string(u"\xDE00\xD83D", 2),
      std::u16string(1, u'\0'),             std::u16string(1, u'\uffff'),
      std::u16string(1, u'\u0080'),         std::u16string(1, u'\u0800'),
  };
  for (char16_t background : backgrounds) {
    for (const std::u16string& piece : pieces) {
      for (size_t length = piece.size(); length <= 64; ++length) {
        for (size_t at = 0; at + piece.size() <= length; ++at) {
          std::u16string text(length, background);
          text.replace(at, piece.size(), piece);
          SCOPED_TRACE(testing::Message()
                       << "background " << int{background} << ", piece "
                       << int{piece[0]} << ", length " << length << " at "
                       << at);
          ExpectCefsBytes(text);
          if (HasFatalFailure())
            return;
        }
      }
    }
  }
}

}  // namespace

}  // namespace pelk
