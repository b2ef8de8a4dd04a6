// A Date's text as script's toISOString writes it.
#ifndef PELK_TEXT_ISO_DATE_H_
#define PELK_TEXT_ISO_DATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "include/internal/cef_time_wrappers.h"

namespace pelk {

// The largest |milliseconds| from 1970 a script's Date holds.
inline constexpr int64_t kMaxDateMilliseconds = 8640000000000000;
// Room for any text WriteIsoDate writes.
inline constexpr size_t kMaxIsoDateText = 32;
// A Date's ISO text, as toISOString gives it ("2024-01-02T03:04:05.678Z";
// years outside 0..9999 as a sign and six digits), into |out|; returns its
// byte count, 0 when |milliseconds| is outside what a Date holds.
size_t WriteIsoDate(int64_t milliseconds, char* out);
// "2024-01-02T03:04:05.678Z" for |ms| milliseconds since 1970-01-01 UTC;
// years beyond 0..9999 as a sign and six digits ("+275760-09-13T...").
std::string IsoDateText(int64_t ms);

// The milliseconds since 1970 of CEF's time (microseconds since 1601),
// rounded toward minus infinity as script's times are whole milliseconds.
int64_t UnixMilliseconds(CefBaseTime time);

}  // namespace pelk

#endif  // PELK_TEXT_ISO_DATE_H_
