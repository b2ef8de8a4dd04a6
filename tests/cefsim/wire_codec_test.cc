// The channel's messages: every kind survives a round trip, and no cut or
// corrupted body decodes.
#include <gtest/gtest.h>

#include <cmath>

#include "cefsim/channel/messages.h"
#include "cefsim/channel/mojo_message_size.h"

namespace cefsim {
namespace {

const WireValueList kValues = {std::monostate{}, true, int32_t{-7}, 2.5,
                               std::u16string(u"a\0\xD800z", 4)};

std::vector<HostToChildMessage> HostMessages() {
  return {CreateBrowserMsg{3},
          LoadDocumentMsg{1, u"child", u"main", u"https://x.test/",
                          u"probe(1)", true},
          ProcessMessageMsg{1, u"main", u"Eval", kValues},
          PromptReplyMsg{true, u"answer"},
          PromptReplyMsg{false, u""},
          ExitMsg{-3},
          PingMsg{0xFFFFFFFFu}};
}

std::vector<ChildToHostMessage> ChildMessages() {
  return {StartedMsg{{u"--type=renderer", u"--disable-component-update"}},
          FrameMessageMsg{1, u"main", u"probe", kValues},
          PromptMsg{1, u"main", u"https://a.test/", u"message", u"default"},
          HandledMsg{1, u"main", u"Eval", true},
          PongMsg{5},
          UncaughtErrorMsg{1, u"main", u"Uncaught Error: boom"}};
}

TEST(WireCodecTest, EveryMessageRoundTrips) {
  for (const auto& m : HostMessages()) {
    SCOPED_TRACE(m.index());
    auto decoded = DecodeHostToChild(Encode(m).Flatten());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Encode(*decoded).Flatten(), Encode(m).Flatten());
  }
  for (const auto& m : ChildMessages()) {
    SCOPED_TRACE(m.index());
    auto decoded = DecodeChildToHost(Encode(m).Flatten());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Encode(*decoded).Flatten(), Encode(m).Flatten());
  }
}

// Long strings are referred to rather than copied, and a WireText is read
// while the frame is written; the bytes are the same as for short ones.
TEST(WireCodecTest, ReferredTextsGiveTheSameBody) {
  constexpr size_t kAt = WireWriter::kReferencedUnits;
  for (size_t length : {size_t{0}, size_t{1}, kAt - 1, kAt, kAt + 1,
                        size_t{100000}}) {
    SCOPED_TRACE(length);
    std::u16string message(length, u'\0');
    for (size_t i = 0; i < length; ++i)
      message[i] = static_cast<char16_t>(i * 40503u);
    const std::u16string default_text = message.substr(length / 2);
    const PromptMsg m{7, u"frame", u"https://a.test/x", message,
                      default_text};
    const std::vector<uint8_t> held = Encode(ChildToHostMessage(m)).Flatten();
    const StringWireText message_text(message), default_wire(default_text);
    const WireWriter read = EncodePrompt(7, u"frame", u"https://a.test/x",
                                         message_text, default_wire);
    EXPECT_EQ(read.size(), held.size());
    EXPECT_EQ(read.Flatten(), held);
    auto decoded = DecodeChildToHost(held);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::get<PromptMsg>(*decoded).message, message);
    EXPECT_EQ(std::get<PromptMsg>(*decoded).default_text, default_text);
  }
}

TEST(WireCodecTest, ValuesKeepEveryBit) {
  const std::u16string text(u"\0\xDFFF\xD83D\xDE00", 4);
  ProcessMessageMsg m{1, u"f", u"n", {text, -0.0, std::nan(""), INT32_MIN}};
  auto decoded = DecodeHostToChild(Encode(m).Flatten());
  ASSERT_TRUE(decoded);
  const auto& args = std::get<ProcessMessageMsg>(*decoded).args;
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(std::get<std::u16string>(args[0]), text);
  EXPECT_TRUE(std::signbit(std::get<double>(args[1])));
  EXPECT_TRUE(std::isnan(std::get<double>(args[2])));
  EXPECT_EQ(std::get<int32_t>(args[3]), INT32_MIN);
}

TEST(WireCodecTest, NoTruncatedOrExtendedBodyDecodes) {
  auto check = [](std::vector<uint8_t> body, auto decode) {
    for (size_t n = 0; n < body.size(); ++n) {
      std::vector<uint8_t> cut(body.begin(), body.begin() + n);
      EXPECT_FALSE(decode(cut)) << "prefix of " << n << " bytes decoded";
    }
    body.push_back(0);
    EXPECT_FALSE(decode(body)) << "trailing byte accepted";
  };
  for (const auto& m : HostMessages())
    check(Encode(m).Flatten(),
          [](const std::vector<uint8_t>& b) { return DecodeHostToChild(b); });
  for (const auto& m : ChildMessages())
    check(Encode(m).Flatten(),
          [](const std::vector<uint8_t>& b) { return DecodeChildToHost(b); });
}

TEST(WireCodecTest, GarbageIsRejected) {
  const std::vector<std::vector<uint8_t>> bodies = {
      {0xEE},                                  // unknown kind
      {101, 0, 0, 0, 0},                       // Started, wrong direction
      {4, 2, 0, 0, 0, 0},                      // PromptReply: bool is 2
      {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // ProcessMessage ...
       0, 0, 0, 0, 1, 0, 0, 0, 9},             // ... value kind 9
      {3, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},  // string count too big
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(testing::PrintToString(body));
    EXPECT_FALSE(DecodeHostToChild(body));
  }
  EXPECT_FALSE(DecodeChildToHost({1, 0, 0, 0, 0}));  // CreateBrowser upstream
}

// Chromium's size of a message, as both ends of the stand-in count it.
TEST(MojoMessageSizeTest, CountsAsChromiumsMessagesAre) {
  const struct {
    const char* what;
    std::u16string text;
    size_t utf8;
  } kTexts[] = {
      {"empty", u"", 0},
      {"ASCII", u"abc", 3},
      {"Latin and CJK", u"\u00e9\u4e00", 5},
      {"a pair", u"\xD83D\xDE00", 4},
      {"lone surrogates as U+FFFD", u"\xDE00\xD83Dx", 7},
  };
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(Utf8Bytes(t.text), t.utf8);
  }
  // 256 + the name + 24 an entry + strings rounded up to 8.
  EXPECT_EQ(ProcessMessageBytes(u"name", {}), 260u);
  EXPECT_EQ(ProcessMessageBytes(
                u"n", {std::monostate{}, int32_t{1}, std::u16string(u"abc"),
                       std::u16string(8, u'x'), std::u16string()}),
            256u + 1 + 5 * 24 + 8 + 8);
  EXPECT_EQ(PromptRequestBytes(17, 10240, 3), 256u + 2 * (17 + 10240 + 3));
  EXPECT_EQ(PromptAnswerBytes(5), 266u);
  EXPECT_FALSE(ExceedsMojoLimit(kMojoMessageLimit - 1));
  EXPECT_TRUE(ExceedsMojoLimit(kMojoMessageLimit));
  // The browser's side: process messages and prompt answers only.
  EXPECT_EQ(MojoBytesOf(ProcessMessageMsg{1, u"main", u"ab", {}}), 258u);
  EXPECT_EQ(MojoBytesOf(PromptReplyMsg{true, u"abc"}), 262u);
  EXPECT_EQ(MojoBytesOf(PingMsg{1}), 0u);
}

// A list nested |depth| deep, the outer list counting 1, optionally through
// dictionaries.
WireValueList Nested(size_t depth, bool through_dicts) {
  WireValueList list = {int32_t{1}};
  for (size_t d = 1; d < depth; ++d) {
    // Built by moves: an initializer list would copy each level.
    WireValueList next;
    if (through_dicts && d % 2 == 0) {
      // The dictionary takes the level: its entry is the list's content.
      std::vector<std::pair<std::u16string, WireValue>> entries;
      entries.emplace_back(u"k", std::move(list[0]));
      next.push_back(WireDictOf(std::move(entries)));
    } else {
      next.push_back(WireListOf(std::move(list)));
    }
    list = std::move(next);
  }
  return list;
}

// Lists and dictionaries inside lists, in both directions, with every kind
// inside, long strings too (referred to while writing).
TEST(WireCodecTest, NestedValuesRoundTrip) {
  const std::u16string long_text(WireWriter::kReferencedUnits + 3, u'\xE9');
  const WireValueList args = {
      WireListOf({}),
      WireDictOf({}),
      WireListOf(kValues),
      WireDictOf({{u"", std::monostate{}},
                  {u"b\xD800", WireListOf({long_text, WireDictOf({})})},
                  {long_text, 2.5}}),
      WireListOf({WireListOf({WireDictOf({{u"x", true}})})}),
  };
  const ProcessMessageMsg down{1, u"main", u"n", args};
  auto decoded = DecodeHostToChild(Encode(down).Flatten());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::get<ProcessMessageMsg>(*decoded).args, args);
  const FrameMessageMsg up{1, u"main", u"n", args};
  auto back = DecodeChildToHost(Encode(up).Flatten());
  ASSERT_TRUE(back);
  EXPECT_EQ(std::get<FrameMessageMsg>(*back).args, args);
}

// Mojo validates at most 200 nested structs, the argument list being the
// first; a deeper message is refused by its receiver, and so is its frame.
TEST(WireCodecTest, NestingBeyondMojosDepthIsRefused) {
  const struct {
    size_t depth;
    bool through_dicts;
    bool decodes;
  } kCases[] = {
      {1, false, true},          {2, true, true},
      {kMaxWireDepth, false, true}, {kMaxWireDepth, true, true},
      {kMaxWireDepth + 1, false, false},
      {kMaxWireDepth + 1, true, false},
      {5000, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.depth << " " << c.through_dicts);
    const WireValueList args = Nested(c.depth, c.through_dicts);
    EXPECT_EQ(WireDepth(args), c.depth);
    const auto decoded =
        DecodeChildToHost(Encode(FrameMessageMsg{1, u"f", u"n", args}).Flatten());
    EXPECT_EQ(decoded.has_value(), c.decodes);
  }
}

TEST(WireCodecTest, NestedGarbageIsRejected) {
  const std::vector<std::vector<uint8_t>> bodies = {
      // ProcessMessage, frame "", name "", one list of a count beyond the
      // body.
      {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 9, 0, 0, 0},
      // A dictionary whose entry has a key and no value.
      {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 6, 1, 0, 0, 0,
       0, 0, 0, 0},
      // A dictionary entry of an unknown kind.
      {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 6, 1, 0, 0, 0,
       0, 0, 0, 0, 9},
      // A shared message whose region token names no descriptor.
      {7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(testing::PrintToString(body));
    EXPECT_FALSE(DecodeHostToChild(body));
  }
}

// Chromium's count of nested values: a list adds 16 bytes besides its
// entries, a dictionary 48 and per entry 16 and its key; a shared-memory
// message only its name.
TEST(MojoMessageSizeTest, CountsNestedValuesAndSharedMessages) {
  const struct {
    const char* what;
    WireValueList args;
    size_t bytes;
  } kCases[] = {
      {"empty list", {WireListOf({})}, 256 + 1 + 24 + 16},
      {"list of a string",
       {WireListOf({std::u16string(u"abc")})},
       256 + 1 + 24 + 16 + 24 + 8},
      {"empty dictionary", {WireDictOf({})}, 256 + 1 + 24 + 48},
      {"dictionary of an int",
       {WireDictOf({{u"key", int32_t{1}}})},
       256 + 1 + 24 + 48 + 16 + 8 + 24},
      {"list in a dictionary",
       {WireDictOf({{u"\u00e9", WireListOf({true})}})},
       256 + 1 + 24 + 48 + 16 + 8 + 24 + 16 + 24},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProcessMessageBytes(u"n", c.args), c.bytes);
  }
  EXPECT_EQ(SharedMessageBytes(u"name"), 260u);
  std::shared_ptr<SharedRegion> region = SharedRegion::Create(1 << 20);
  ASSERT_TRUE(region);
  EXPECT_EQ(MojoBytesOf(SharedProcessMessageMsg{1, u"main", u"ab", region}),
            258u);
}

// Chromium's limits on a region's size: none of 0 bytes, none beyond an
// int (after Windows' 64 KiB rounding there).
TEST(SharedRegionTest, SizesAsChromiumAllows) {
  const struct {
    size_t size;
    bool allowed;
  } kCases[] = {
      {0, false},
      {1, true},
      {4096, true},
      {2147418112, true},  // 2 GiB - 64 KiB
      {size_t{1} << 31, false},
      {SIZE_MAX, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(SharedRegion::SizeAllowed(c.size), c.allowed);
  }
  EXPECT_FALSE(SharedRegion::Create(0));
  std::shared_ptr<SharedRegion> region = SharedRegion::Create(3);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->size(), 3u);
  EXPECT_EQ(region->memory()[0] | region->memory()[1] | region->memory()[2],
            0);
}

}  // namespace
}  // namespace cefsim
