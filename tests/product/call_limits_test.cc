#include "bridge/call_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/argument_record.h"
#include "bridge/prompt_script.h"
#include <pelk_hostkit/message_size.h>
#include "tests/product/fake_cef.h"
#include "tests/product/whole_buffers.h"

namespace pelk {

namespace {

constexpr uint64_t kLimit = 134217728;

// The message holds 10,240 units: 28 of prefix and 10,212 of Base64, which
// carry 7,659 bytes. One byte more and the record goes as the default text.
TEST(CallLimitsTest, TheFormFollowsTheDialogsMessageLimit) {
  const struct {
    size_t record;
    bool in_default_text;
    size_t message;
    size_t default_text;
  } cases[] = {
      {8, false, 28 + 12, 0},
      {7659, false, 10240, 0},
      {7660, true, 36, 10216},
      {104857612, true, 36, 139810152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const SyncPromptForm form = SyncPromptFormFor(c.record);
    EXPECT_EQ(form.in_default_text, c.in_default_text);
    EXPECT_EQ(form.message_length, c.message);
    EXPECT_EQ(form.default_length, c.default_text);
    EXPECT_EQ(SyncPromptBytes(c.record, 20),
              4096 + 2 * (c.message + c.default_text + 20));
  }
}

// The largest record is the one whose prompt request, URL included, stays
// below the limit; one byte more reaches it.
TEST(CallLimitsTest, LargestRecordWhosePromptFits) {
  for (size_t url : {size_t{0}, size_t{20}, size_t{2} << 20}) {
    SCOPED_TRACE(url);
    const size_t largest = MaxSyncRecordSize(url);
    EXPECT_GT(largest, size_t{40} << 20);
    EXPECT_LT(SyncPromptBytes(largest, url), kLimit);
    // Base64 grows by groups of 3 bytes: the next group's first byte is
    // the first that does not fit.
    size_t next = largest + 1;
    while (SyncPromptBytes(next, url) == SyncPromptBytes(largest, url))
      ++next;
    EXPECT_EQ(next % 3, 1u);
    EXPECT_GE(SyncPromptBytes(next, url), kLimit);
  }
  // A URL that fills the request leaves no room for any record.
  EXPECT_EQ(MaxSyncRecordSize(kLimit / 2), 0u);
}

TEST(CallLimitsTest, ErrorsNameTheSizeAndTheLimit) {
  EXPECT_EQ(SyncCallTooLargeError(104857612, 279628512).ToString(),
            "executeInPelkSync: the call's record of 104857612 bytes needs a "
            "prompt of 279628512 bytes, beyond Chromium's limit of 134217728");
  EXPECT_EQ(AsyncCallTooLargeError(136318981).ToString(),
            "executeInPelk: the call's message of 136318981 bytes is beyond "
            "Chromium's limit of 134217728");
}

// A record is read against a limit: a string that would pass it is refused
// on its UTF-8 size, whatever its text (lone surrogates count as U+FFFD),
// and the refused read still knows the size the whole record would have.
TEST(CallLimitsTest, RecordReadStopsAtTheLimitAndCountsTheRest) {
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
    const CefV8ValueList arguments = {V::Bool(true), V::String(c.text),
                                      V::String(c.text), V::Number(2.5)};
    const size_t one = 8 + 2 + 5 + c.utf8_length;
    const size_t exact = one + 5 + c.utf8_length + 9;
    ASSERT_EQ(RecordBytes(arguments)->size(), exact);
    ArgumentRecordSource fits;
    EXPECT_TRUE(fits.Read(arguments, exact));
    EXPECT_EQ(fits.size(), exact);
    for (size_t limit : {exact - 1, one, one - 1, size_t{8}}) {
      ArgumentRecordSource too_large;
      EXPECT_FALSE(too_large.Read(arguments, limit)) << limit;
      EXPECT_EQ(too_large.size(), exact) << limit;
    }
  }
}

// A prompt beyond the limit is refused before the script's buffer exists,
// with the record's full size. A URL that takes nearly all the room keeps
// the records small.
TEST(CallLimitsTest, PromptScriptRefusesWhatChromiumCouldNotCarry) {
  const size_t url = kLimit / 2 - 2048 - 36 - 40000;
  const size_t largest = MaxSyncRecordSize(url);
  ASSERT_GT(largest, 20000u);
  ASSERT_LT(largest, 40000u);
  // One string whose record is exactly |record| bytes.
  auto call = [](size_t record) {
    return CefV8ValueList{FakeV8Value::String(std::u16string(record - 13, u'x'))};
  };
  PromptScript fits;
  ASSERT_EQ(fits.Build(call(largest), url), PromptScript::Outcome::kBuilt);
  EXPECT_EQ(fits.record_size(), largest);
  EXPECT_LT(fits.prompt_bytes(), kLimit);
  PromptScript refused;
  ASSERT_EQ(refused.Build(call(largest + 1), url),
            PromptScript::Outcome::kTooLarge);
  EXPECT_EQ(refused.record_size(), largest + 1);
  EXPECT_GE(refused.prompt_bytes(), kLimit);
  // A longer URL leaves less room.
  PromptScript longer_url;
  EXPECT_EQ(longer_url.Build(call(largest), url + 4),
            PromptScript::Outcome::kTooLarge);
}

}  // namespace

}  // namespace pelk
