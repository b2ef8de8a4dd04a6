/*
 * Checks how the outcome of an evaluation turns into text: a success flag, a value and an
 * exception go into ResultText, and the text it gives back is compared with the expected one.
 * Whole numbers such as 2 and -1 come out bare, other doubles with six decimals, undefined and
 * objects as empty text. FormatDouble is also called directly, for very long numbers.
 */
#include "evaluate/result_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "tests/product/fake_cef.h"

namespace pelk {

namespace {

// The C library chooses how infinity and NaN are spelled, so the expected text is taken from it
// instead of being written out.
std::string Platform(double value) {
  // The longest finite double needs 317 characters (sign, 309 digits, point, six decimals), so 512
  // cuts none off.
  char text[512];
  std::snprintf(text, sizeof(text), "%lf", value);
  return text;
}

TEST(ResultTextTest, ValuesBecomeText) {
  typedef FakeV8Value V;
  const struct {
    CefRefPtr<CefV8Value> value;
    std::string text;
  } cases[] = {
      {V::Number(2), "2"},
      {V::Number(-1), "-1"},
      {V::Number(0.1 + 0.2), "0.300000"},
      {V::Number(2.5), "2.500000"},
      {V::Bool(false), "false"},
      {V::Bool(true), "true"},
      {V::String(u"abc"), "abc"},
      {V::String(u""), ""},
      {V::Undefined(), ""},
      {V::Object(), ""},
      {V::Number(3000000000.0), "3000000000.000000"},
      {V::Number(4294967295.0), "4294967295.000000"},
      {V::Number(1e20), "100000000000000000000.000000"},
      {V::Number(1e300), Platform(1e300)},
      {V::Number(std::numeric_limits<double>::infinity()),
       Platform(std::numeric_limits<double>::infinity())},
      {V::Number(std::nan("")), Platform(std::nan(""))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResultText(true, c.value, nullptr).text.ToString(), c.text) << c.text;
  }
}

TEST(ResultTextTest, LongDoublesAreWrittenInFull) {
  // 1e300 has 301 digits before the point; the point and six decimals add 7.
  const std::string text = FormatDouble(1e300);
  EXPECT_EQ(text.size(), 301u + 7u);
  EXPECT_EQ(text.substr(0, 2), "10");
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
  EXPECT_EQ(FormatDouble(-1.7976931348623157e308).size(), 1u + 309u + 7u);
}

TEST(ResultTextTest, FailuresGiveTheExceptionMessageOrNothing) {
  EXPECT_EQ(ResultText(false, nullptr, new FakeV8Exception("Uncaught Error: boom"))
                .text.ToString(),
            "Uncaught Error: boom");
  // Empty code fails without an exception object.
  EXPECT_TRUE(ResultText(false, nullptr, nullptr).text.empty());
}

}  // namespace

}  // namespace pelk
