/*
 * Turns CEF times into Unix milliseconds and those into ISO text. Both steps divide with FloorDiv,
 * so times before 1970 fall into the right millisecond and day.
 */
#include "text/iso_date.h"

#include <cinttypes>
#include <cstdio>

namespace pelk {

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Microseconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kWindowsToUnixMicroseconds = 11644473600000000;

// C++ division truncates toward zero. Here -1 ms gives day -1 instead of 0, which leaves 86399999
// ms in that day rather than a negative time.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::string IsoDateText(int64_t ms) {
  const int64_t days = FloorDiv(ms, kMsPerDay);
  int64_t in_day = ms - days * kMsPerDay;
  // Days to a civil date in the proleptic Gregorian calendar, counted in
  // 400-year eras from 0000-03-01.
  const int64_t z = days + 719468;
  // For ms = 0, z is 719468, era 4 and doe 135080. That gives yoe 369, doy 306 and mp 10, hence
  // day 1, month 1 and year 369 + 1600 + 1 = 1970.
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const int64_t hour = in_day / 3600000;
  in_day %= 3600000;
  const int64_t minute = in_day / 60000;
  in_day %= 60000;
  const int64_t second = in_day / 1000;
  const int64_t milli = in_day % 1000;

  char text[64];
  if (year >= 0 && year <= 9999) {
    std::snprintf(text, sizeof(text), "%04" PRId64, year);
  } else {
    std::snprintf(text, sizeof(text), "%c%06" PRId64, year < 0 ? '-' : '+',
                  year < 0 ? -year : year);
  }
  std::string out(text);
  std::snprintf(text, sizeof(text),
                "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64
                ":%02" PRId64 ".%03" PRId64 "Z",
                month, day, hour, minute, second, milli);
  out += text;
  return out;
}

int64_t UnixMilliseconds(CefBaseTime time) {
  return FloorDiv(time.val - kWindowsToUnixMicroseconds, 1000);
}

}  // namespace pelk
