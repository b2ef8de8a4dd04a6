// The kit's counts of outgoing messages against Chromium's limit.
#include "pelk_hostkit/message_size.h"

#include <gtest/gtest.h>

#include <string>

#include "pelk_hostkit/message_value.h"

namespace {

using pelk_hostkit::kMessageSizeLimit;

TEST(MessageSizeTest, ProcessMessagesCountEntriesAndPaddedStrings) {
  using pelk_hostkit::MessageValues;
  const struct {
    const char* what;
    MessageValues values;
    uint64_t bytes;
  } cases[] = {
      {"no entries", {}, 4096 + 13},
      {"one of each kind",
       {std::monostate(), true, int32_t{7}, 2.5, std::string()},
       4096 + 13 + 5 * 32},
      {"strings padded to 8",
       {std::string(1, 'a'), std::string(8, 'a'), std::string(9, 'a')},
       4096 + 13 + 3 * 32 + 8 + 8 + 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pelk_hostkit::ProcessMessageBytes("executeInPelk", c.values),
              c.bytes);
    EXPECT_TRUE(pelk_hostkit::FitsProcessMessage("executeInPelk", c.values));
  }
}

// The last size that fits and the first that does not, by sizes alone.
TEST(MessageSizeTest, TheLimitItselfDoesNotFit) {
  const uint64_t room = kMessageSizeLimit - 4096 - 16 - 32;  // one string entry
  pelk_hostkit::ProcessMessageSize fits(16);
  fits.AddString(room - 8);
  EXPECT_EQ(fits.bytes(), kMessageSizeLimit - 8);
  EXPECT_TRUE(fits.fits());
  pelk_hostkit::ProcessMessageSize reaches(16);
  reaches.AddString(room - 7);  // padded to |room|
  EXPECT_EQ(reaches.bytes(), kMessageSizeLimit);
  EXPECT_FALSE(reaches.fits());
  pelk_hostkit::ProcessMessageSize huge(16);
  huge.AddString(UINT64_MAX);
  huge.AddEntry();
  EXPECT_EQ(huge.bytes(), UINT64_MAX);
  EXPECT_FALSE(huge.fits());

  const uint64_t answer_units = (kMessageSizeLimit - 4096) / 2;
  EXPECT_TRUE(pelk_hostkit::FitsPromptAnswer(answer_units - 1));
  EXPECT_FALSE(pelk_hostkit::FitsPromptAnswer(answer_units));
  EXPECT_EQ(pelk_hostkit::PromptAnswerBytes(10), 4096u + 20);
  EXPECT_EQ(pelk_hostkit::PromptRequestBytes(36, 1000, 20),
            4096u + 2 * (36 + 1000 + 20));
  EXPECT_FALSE(pelk_hostkit::FitsMessageLimit(
      pelk_hostkit::PromptRequestBytes(0, UINT64_MAX, 0)));
}

// Nested lists and dictionaries, each counted above what mojo carries for
// it: a union of 16 bytes per value; a list adds a ListValue struct (16) and
// its array's header (8); a dictionary a DictionaryValue struct (16), a map
// struct (24) and two array headers (16), each key a pointer (8) and a
// string (8 + bytes padded to 8).
TEST(MessageSizeTest, NestedValuesCountAboveTheirEncoding) {
  using pelk_hostkit::ProcessMessageSize;
  constexpr uint64_t kBase = 4096 + 18;
  const struct {
    const char* what;
    void (*add)(ProcessMessageSize&);
    uint64_t bytes;
    uint64_t mojo_bytes;
  } cases[] = {
      {"an empty list", [](ProcessMessageSize& s) { s.AddContainer(); },
       32 + 64, 16 + 24},
      {"[1, [true]]",
       [](ProcessMessageSize& s) {
         s.AddContainer();
         s.AddEntry();
         s.AddContainer();
         s.AddEntry();
       },
       96 + 32 + 96 + 32, 40 + 16 + 40 + 16},
      {"{\"ab\": [1]}",
       [](ProcessMessageSize& s) {
         s.AddContainer();
         s.AddKey(2);
         s.AddContainer();
         s.AddEntry();
       },
       96 + 40 + 96 + 32, 16 + 56 + 8 + 16 + 40 + 16},
      {"{\"\": \"123456789\"}",
       [](ProcessMessageSize& s) {
         s.AddContainer();
         s.AddKey(0);
         s.AddString(9);
       },
       96 + 32 + 32 + 16, 16 + 56 + 8 + 8 + 16 + 8 + 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessMessageSize size(18);
    c.add(size);
    EXPECT_EQ(size.bytes(), kBase + c.bytes);
    EXPECT_GE(c.bytes, c.mojo_bytes);
  }
  // Counting stops at UINT64_MAX, nested or not.
  ProcessMessageSize huge(18);
  huge.AddKey(UINT64_MAX);
  huge.AddContainer();
  EXPECT_EQ(huge.bytes(), UINT64_MAX);
}

// The renderer decides before it sends; the count is usable at compile time.
constexpr uint64_t NestedAtCompileTime() {
  pelk_hostkit::ProcessMessageSize size(0);
  size.AddContainer();
  size.AddKey(3);
  size.AddEntry();
  return size.bytes();
}
static_assert(NestedAtCompileTime() == 4096 + 96 + 40 + 32);

}  // namespace
