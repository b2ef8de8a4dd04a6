/*
 * Writes JSON text as UTF-8 into a buffer that grows up to a byte limit. The free functions format
 * one escape, number or date into a caller's array, and JsonText appends such pieces. Its space
 * comes from Extend, apart from single bytes that already fit, and Extend records a failure in
 * over_limit_ or out_of_memory_. AppendString alternates between runs that need no escape, found
 * by PlainJsonRunLength, and single escaped units.
 */
#include "text/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "text/utf16_to_utf8.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace pelk {

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool NeedsEscape(char16_t unit) {
  return unit < 0x20 || unit == u'"' || unit == u'\\';
}

#if defined(__SSE2__) || defined(_M_X64)
constexpr size_t kBlock = 8;

// Whether any of the 8 units at |text| is one the scalar loop must look at:
// an escaped unit or any surrogate.
bool BlockHasSpecial(const char16_t* text) {
  const __m128i units =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  // Unsigned unit < 0x20 as a signed comparison of values moved by 0x8000.
  const __m128i control = _mm_cmplt_epi16(
      _mm_xor_si128(units, _mm_set1_epi16(-0x8000)),
      _mm_set1_epi16(static_cast<short>(0x20 - 0x8000)));
  const __m128i quote = _mm_cmpeq_epi16(units, _mm_set1_epi16(0x22));
  const __m128i backslash = _mm_cmpeq_epi16(units, _mm_set1_epi16(0x5C));
  // The top five bits are the same for all surrogates, high and low: 0xDE00 & 0xF800 is 0xD800.
  const __m128i surrogate =
      _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(
                                               static_cast<short>(0xF800))),
                      _mm_set1_epi16(static_cast<short>(0xD800)));
  const __m128i any = _mm_or_si128(_mm_or_si128(control, quote),
                                   _mm_or_si128(backslash, surrogate));
  return _mm_movemask_epi8(any) != 0;
}
#endif

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Runs up to this long are checked for ASCII and copied in place.
constexpr size_t kShortRun = 64;

// The OR of all units stays below 0x80 exactly when each of them does, so the loop needs no early
// exit.
bool IsAscii(const char16_t* text, size_t length) {
  char16_t all = 0;
  for (size_t i = 0; i < length; ++i)
    all |= text[i];
  return all < 0x80;
}

// Blocks of at least this size are grown to twice the needed size; small
// texts start here.
constexpr size_t kFirstCapacity = 256;

}  // namespace

size_t PlainJsonRunLength(const char16_t* text, size_t length) {
  size_t i = 0;
  while (i < length) {
#if defined(__SSE2__) || defined(_M_X64)
    // A block with a special unit is not rejected as a whole. The scalar code below handles one
    // unit or pair, and the block test is then tried again from the new position.
    if (i + kBlock <= length && !BlockHasSpecial(text + i)) {
      i += kBlock;
      continue;
    }
#endif
    const char16_t unit = text[i];
    if (NeedsEscape(unit))
      return i;
    if (IsHighSurrogate(unit)) {
      // A complete pair is plain text and passes as two units. A lone half ends the run, because
      // it has no UTF-8 form and must be written as an escape.
      if (i + 1 < length && IsLowSurrogate(text[i + 1])) {
        i += 2;
        continue;
      }
      return i;
    }
    if (IsLowSurrogate(unit))
      return i;
    ++i;
  }
  return length;
}

size_t WriteJsonEscape(char16_t unit, char* out) {
  out[0] = '\\';
  switch (unit) {
    case u'"': out[1] = '"'; return 2;
    case u'\\': out[1] = '\\'; return 2;
    case u'\n': out[1] = 'n'; return 2;
    case u'\r': out[1] = 'r'; return 2;
    case u'\t': out[1] = 't'; return 2;
    case u'\b': out[1] = 'b'; return 2;
    case u'\f': out[1] = 'f'; return 2;
    default: break;
  }
  out[1] = 'u';
  out[2] = kHexDigits[(unit >> 12) & 0xF];
  out[3] = kHexDigits[(unit >> 8) & 0xF];
  out[4] = kHexDigits[(unit >> 4) & 0xF];
  out[5] = kHexDigits[unit & 0xF];
  return 6;
}

// The caller's array must hold kMaxJsonNumberText bytes. JSON has no infinity or NaN, so these
// become null.
size_t WriteJsonNumber(double value, char* out) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return 4;
  }
  // The shortest digits that read back as the same double, from to_chars's
  // exponent form "d.ddde+XX", placed as a script prints a number (and as
  // JSON.stringify does): plain below 1e21 and from 1e-6, else "de+N".
  char scientific[kMaxJsonNumberText];
  const std::to_chars_result result =
      std::to_chars(scientific, scientific + sizeof(scientific), value,
                    std::chars_format::scientific);
  const char* end = result.ptr;
  const char* p = scientific;
  size_t n = 0;
  if (*p == '-') {
    out[n++] = '-';
    ++p;
  }
  char digits[20];
  int digit_count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.')
      digits[digit_count++] = *p;
  }
  int exponent = 0;
  // from_chars accepts a minus sign but no plus sign, so a '+' after the 'e' is skipped first.
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  // The point stands after |point| digits.
  const int point = exponent + 1;
  // A whole number: 1.5e+03 has digits "15" and point 4, so two zeros are added to give 1500.
  if (digit_count <= point && point <= 21) {
    std::memcpy(out + n, digits, digit_count);
    n += digit_count;
    for (int i = digit_count; i < point; ++i)
      out[n++] = '0';
  } else if (0 < point && point <= 21) {
    // The point falls inside the digits: "125" with point 2 gives 12.5.
    std::memcpy(out + n, digits, point);
    n += point;
    out[n++] = '.';
    std::memcpy(out + n, digits + point, digit_count - point);
    n += digit_count - point;
  } else if (-6 < point && point <= 0) {
    // A small fraction: 1.5e-04 has point -3, so three zeros follow "0." and the result is
    // 0.00015.
    out[n++] = '0';
    out[n++] = '.';
    for (int i = point; i < 0; ++i)
      out[n++] = '0';
    std::memcpy(out + n, digits, digit_count);
    n += digit_count;
  } else {
    // What remains is too large or too small for plain form. The exponent is written anew without
    // to_chars's leading zero, so 1.5e-07 becomes 1.5e-7.
    out[n++] = digits[0];
    if (digit_count > 1) {
      out[n++] = '.';
      std::memcpy(out + n, digits + 1, digit_count - 1);
      n += digit_count - 1;
    }
    out[n++] = 'e';
    out[n++] = exponent < 0 ? '-' : '+';
    const std::to_chars_result written = std::to_chars(
        out + n, out + kMaxJsonNumberText, exponent < 0 ? -exponent : exponent);
    n = static_cast<size_t>(written.ptr - out);
  }
  return n;
}

size_t WriteJsonInt(int32_t value, char* out) {
  const std::to_chars_result result =
      std::to_chars(out, out + kMaxJsonNumberText, value);
  return static_cast<size_t>(result.ptr - out);
}

namespace {

// |count| decimal digits of |value| (>= 0) at |out|.
void WriteDigits(int64_t value, int count, char* out) {
  // Digits are filled from the right, which gives leading zeros; digits beyond count would be
  // lost, so callers must pass a value that fits.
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
  // A time outside the range writes nothing, and the length 0 tells the caller so.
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
  // The three corrections keep a leap day in its own year. Day 1460 of an era gives 1459 / 365 =
  // 3, so it is day 365 of year 3 and not the start of year 4.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 -
       day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March, which puts the leap day last. Day 365 gives shifted month 11 and day
  // 365 - 337 + 1 = 29, so 29 February, and the year below is raised by one for January and
  // February.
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

JsonText::JsonText(uint64_t limit) : limit_(limit) {}

JsonText::~JsonText() {
  std::free(data_);
}

// Reserves count bytes and returns where to write them, or null on failure. The size already
// includes them, so the caller must fill them all, and before the next call, which may move the
// buffer.
char* JsonText::Extend(size_t count) {
  if (!ok())
    return nullptr;
  // Testing count first keeps limit_ - count from wrapping, and the sum below is formed only once
  // it is known to stay within the limit.
  if (count > limit_ || size_ > limit_ - count) {
    over_limit_ = true;
    return nullptr;
  }
  const size_t needed = size_ + count;
  if (needed > capacity_) {
    size_t capacity = capacity_ < kFirstCapacity ? kFirstCapacity : capacity_;
    while (capacity < needed)
      capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
    // Never more than the limit: a text just under it fits as it is.
    if (capacity > limit_ && needed <= limit_)
      capacity = static_cast<size_t>(limit_);
    // A failed realloc leaves the old block alone. data_ still owns it, so the destructor can free
    // it.
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (!grown) {
      out_of_memory_ = true;
      return nullptr;
    }
    data_ = grown;
    capacity_ = capacity;
  }
  char* at = data_ + size_;
  size_ = needed;
  return at;
}

void JsonText::Append(const char* bytes, size_t count) {
  if (char* at = Extend(count))
    std::memcpy(at, bytes, count);
}

void JsonText::Append(char byte) {
  // The common single byte goes straight into spare capacity; growth and failures are left to
  // Extend.
  if (size_ < capacity_ && ok() && size_ < limit_) {
    data_[size_++] = byte;
    return;
  }
  if (char* at = Extend(1))
    *at = byte;
}

void JsonText::AppendString(const char16_t* text, size_t length) {
  Append('"');
  size_t i = 0;
  // Testing ok() here ends the work on a long text soon after an append has failed.
  while (i < length && ok()) {
    const size_t run = PlainJsonRunLength(text + i, length - i);
    if (run > 0) {
      if (run <= kShortRun && IsAscii(text + i, run)) {
        // Keys and short values: no call and no second pass.
        if (char* at = Extend(run)) {
          for (size_t k = 0; k < run; ++k)
            at[k] = static_cast<char>(text[i + k]);
        }
      } else {
        // Runs never split a surrogate pair or hold a lone half. The UTF-8 length is measured
        // first, so Extend reserves exactly what WriteUtf8 fills.
        const size_t bytes = Utf8Length(text + i, run);
        if (char* at = Extend(bytes))
          WriteUtf8(text + i, run, reinterpret_cast<uint8_t*>(at));
      }
      i += run;
      continue;
    }
    char escape[6];
    // An empty run means that text[i] itself needs an escape, so each pass moves forward by at
    // least one unit.
    Append(escape, WriteJsonEscape(text[i], escape));
    ++i;
  }
  Append('"');
}

void JsonText::AppendNumber(double value) {
  char number[kMaxJsonNumberText];
  Append(number, WriteJsonNumber(value, number));
}

void JsonText::AppendInt(int32_t value) {
  char number[kMaxJsonNumberText];
  Append(number, WriteJsonInt(value, number));
}

}  // namespace pelk
