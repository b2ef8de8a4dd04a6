// A Date's text as script's toISOString writes it.
#ifndef PELK_TEXT_ISO_DATE_H_
#define PELK_TEXT_ISO_DATE_H_

#include <cstdint>
#include <string>

#include "include/internal/cef_time_wrappers.h"

namespace pelk {

// "2024-01-02T03:04:05.678Z" for |ms| milliseconds since 1970-01-01 UTC;
// years beyond 0..9999 as a sign and six digits ("+275760-09-13T...").
std::string IsoDateText(int64_t ms);

// The milliseconds since 1970 of CEF's time (microseconds since 1601),
// rounded toward minus infinity as script's times are whole milliseconds.
int64_t UnixMilliseconds(CefBaseTime time);

}  // namespace pelk

#endif  // PELK_TEXT_ISO_DATE_H_
