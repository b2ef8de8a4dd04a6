// Which numbers go to the host as integers.
#ifndef PELK_TEXT_EXACT_INT_H_
#define PELK_TEXT_EXACT_INT_H_

#include "include/cef_v8.h"

namespace pelk {

// True when |value| is an integer that GetIntValue reads exactly. CEF
// answers IsInt for 2^31 .. 2^32-1 as well and then wraps GetIntValue
// (3000000000 reads as -1294967296); such numbers are only exact as doubles.
inline bool IsExactInt(CefV8Value& value) {
  return value.IsInt() &&
         static_cast<double>(value.GetIntValue()) == value.GetDoubleValue();
}

}  // namespace pelk

#endif  // PELK_TEXT_EXACT_INT_H_
