#include "text/iso_date.h"

namespace pelk {

namespace {

// Microseconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kWindowsToUnixMicroseconds = 11644473600000000;

// |count| decimal digits of |value| (>= 0) at |out|.
void WriteDigits(int64_t value, int count, char* out) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

size_t WriteIsoDate(int64_t milliseconds, char* out) {
  if (milliseconds > kMaxDateMilliseconds ||
      milliseconds < -kMaxDateMilliseconds)
    return 0;
  constexpr int64_t kDay = 86400000;
  const int64_t days = FloorDiv(milliseconds, kDay);
  const int64_t in_day = milliseconds - days * kDay;
  // The proleptic Gregorian date of a day count from 1970-01-01, in eras
  // of 400 years (146097 days).
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t day_of_era = z - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 -
       day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2);

  size_t n = 0;
  if (year >= 0 && year <= 9999) {
    WriteDigits(year, 4, out);
    n = 4;
  } else {
    out[n++] = year < 0 ? '-' : '+';
    WriteDigits(year < 0 ? -year : year, 6, out + n);
    n += 6;
  }
  out[n++] = '-';
  WriteDigits(month, 2, out + n);
  n += 2;
  out[n++] = '-';
  WriteDigits(day, 2, out + n);
  n += 2;
  out[n++] = 'T';
  WriteDigits(in_day / 3600000, 2, out + n);
  n += 2;
  out[n++] = ':';
  WriteDigits(in_day / 60000 % 60, 2, out + n);
  n += 2;
  out[n++] = ':';
  WriteDigits(in_day / 1000 % 60, 2, out + n);
  n += 2;
  out[n++] = '.';
  WriteDigits(in_day % 1000, 3, out + n);
  n += 3;
  out[n++] = 'Z';
  return n;
}

std::string IsoDateText(int64_t ms) {
  char text[kMaxIsoDateText];
  return std::string(text, WriteIsoDate(ms, text));
}

int64_t UnixMilliseconds(CefBaseTime time) {
  return FloorDiv(time.val - kWindowsToUnixMicroseconds, 1000);
}

}  // namespace pelk
