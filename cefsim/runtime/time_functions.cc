// libcef's time functions, in UTC. cef_basetime_t counts microseconds since
// 1601-01-01 (base::Time's epoch); cef_time_t is the civil form.
#include <chrono>
#include <cstdint>

#include "include/internal/cef_time.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochFrom1601 = 11644473600;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is taken to begin on 1 March, so that a leap day falls at its very end; January and
  // February count with the year before.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is first moved down by 399: year -1 gives
  // era -1 and year 399 within it.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0: 1 March gives 0, 1 April 31 and 1 January 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 era 4, year 369 and day 306 add up to
  // 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, through the same eras and March-based years.
void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term keeps the era's final day,
  // 146096, in year 399; without it the quotient would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March: day 306 gives 10, which becomes January, day 1.
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Rounds down where C++ rounds toward zero, which times before 1970 need: -1 over 1000000 gives
// -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool Valid(const cef_time_t& t) {
  // Second 60 lets a leap second through; the sum in ToUnixMicros carries it into the next minute.
  // The day of the week is not looked at.
  return t.month >= 1 && t.month <= 12 && t.day_of_month >= 1 &&
         t.day_of_month <= 31 && t.hour >= 0 && t.hour <= 23 &&
         t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60 &&
         t.millisecond >= 0 && t.millisecond <= 999;
}

// Microseconds since the Unix epoch.
bool ToUnixMicros(const cef_time_t* t, int64_t* out) {
  if (!t || !Valid(*t))
    return false;
  const int64_t days = DaysFromCivil(t->year, t->month, t->day_of_month);
  const int64_t seconds =
      days * 86400 + t->hour * 3600 + t->minute * 60 + t->second;
  *out = seconds * kMicrosPerSecond + t->millisecond * 1000;
  return true;
}

// Splits with floors, so the time of day is never negative: -1 microsecond becomes 1969-12-31
// 23:59:59.999. What is left below a millisecond is dropped.
int FromUnixMicros(int64_t micros, cef_time_t* t) {
  if (!t)
    return 0;
  const int64_t seconds = FloorDiv(micros, kMicrosPerSecond);
  const int64_t days = FloorDiv(seconds, 86400);
  const int64_t rest = seconds - days * 86400;
  CivilFromDays(days, &t->year, &t->month, &t->day_of_month);
  // 0 is Sunday. The 11 is Thursday's 4 plus 7, since days % 7 can be as low as -6: day -1 gives
  // 3, a Wednesday.
  t->day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970 was a Thursday
  t->hour = static_cast<int>(rest / 3600);
  t->minute = static_cast<int>(rest % 3600 / 60);
  t->second = static_cast<int>(rest % 60);
  t->millisecond =
      static_cast<int>((micros - seconds * kMicrosPerSecond) / 1000);
  return 1;
}

int64_t NowUnixMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

extern "C" {

CEF_EXPORT int cef_time_to_timet(const cef_time_t* cef_time, time_t* time) {
  int64_t micros;
  if (!time || !ToUnixMicros(cef_time, &micros))
    return 0;
  *time = static_cast<time_t>(FloorDiv(micros, kMicrosPerSecond));
  return 1;
}

CEF_EXPORT int cef_time_from_timet(time_t time, cef_time_t* cef_time) {
  return FromUnixMicros(static_cast<int64_t>(time) * kMicrosPerSecond,
                        cef_time);
}

CEF_EXPORT int cef_time_to_doublet(const cef_time_t* cef_time, double* time) {
  int64_t micros;
  if (!time || !ToUnixMicros(cef_time, &micros))
    return 0;
  *time = static_cast<double>(micros) / kMicrosPerSecond;
  return 1;
}

CEF_EXPORT int cef_time_from_doublet(double time, cef_time_t* cef_time) {
  return FromUnixMicros(static_cast<int64_t>(time * kMicrosPerSecond),
                        cef_time);
}

CEF_EXPORT int cef_time_now(cef_time_t* cef_time) {
  return FromUnixMicros(NowUnixMicros(), cef_time);
}

CEF_EXPORT cef_basetime_t cef_basetime_now(void) {
  return {NowUnixMicros() + kUnixEpochFrom1601 * kMicrosPerSecond};
}

// Milliseconds from the first time to the second, positive when the second is later. Both counts
// are whole milliseconds, so the division loses nothing.
CEF_EXPORT int cef_time_delta(const cef_time_t* cef_time1,
                              const cef_time_t* cef_time2,
                              long long* delta) {
  int64_t a, b;
  if (!delta || !ToUnixMicros(cef_time1, &a) || !ToUnixMicros(cef_time2, &b))
    return 0;
  *delta = (b - a) / 1000;
  return 1;
}

CEF_EXPORT int cef_time_to_basetime(const cef_time_t* from,
                                    cef_basetime_t* to) {
  int64_t micros;
  if (!to || !ToUnixMicros(from, &micros))
    return 0;
  to->val = micros + kUnixEpochFrom1601 * kMicrosPerSecond;
  return 1;
}

CEF_EXPORT int cef_time_from_basetime(const cef_basetime_t from,
                                      cef_time_t* to) {
  return FromUnixMicros(from.val - kUnixEpochFrom1601 * kMicrosPerSecond, to);
}

}  // extern "C"
