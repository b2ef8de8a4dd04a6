// A Date's text, as toISOString writes it, across the range script allows.
#include "text/iso_date.h"

#include <gtest/gtest.h>

namespace pelk {
namespace {

// Years 0 to 9999 take four digits, and years outside them take a sign and six digits. One
// millisecond is enough to change the form: 253402300799999 ends year 9999 and the next value
// starts +010000.
TEST(IsoDateTest, TextsAcrossScriptsRange) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1704164645678, "2024-01-02T03:04:05.678Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {-62167219200000, "0000-01-01T00:00:00.000Z"},
      {-62198755200000, "-000001-01-01T00:00:00.000Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "+010000-01-01T00:00:00.000Z"},
      {8640000000000000, "+275760-09-13T00:00:00.000Z"},
      {-8640000000000000, "-271821-04-20T00:00:00.000Z"},
      // Beyond what a Date holds: nothing.
      {8640000000000001, ""},
      {-8640000000000001, ""},
  };
  for (const auto& c : cases) {
    char text[kMaxIsoDateText];
    // The text is built from the returned length, so a length of 0 gives the empty string that the
    // out-of-range rows expect.
    EXPECT_EQ(std::string(text, WriteIsoDate(c.ms, text)), c.text) << c.ms;
    EXPECT_EQ(IsoDateText(c.ms), c.text) << c.ms;
  }
}

TEST(IsoDateTest, CefTimesAreMicrosecondsSince1601) {
  // Rounding goes down, not toward zero: 1999 microseconds after the epoch give 1, and 1
  // microsecond before it gives -1.
  const int64_t kUnixEpoch = 11644473600000000;
  const struct {
    int64_t val;
    int64_t ms;
  } cases[] = {
      {kUnixEpoch, 0}, {kUnixEpoch + 1999, 1}, {kUnixEpoch - 1, -1}, {0, -11644473600000}};
  for (const auto& c : cases) {
    CefBaseTime time;
    time.val = c.val;
    EXPECT_EQ(UnixMilliseconds(time), c.ms) << c.val;
  }
}

}  // namespace
}  // namespace pelk
