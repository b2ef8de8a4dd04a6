/*
 * Sorts script numbers into the int, uint and double classes and converts times between script
 * milliseconds since 1970 and base-time microseconds since 1601. SetNumber relies on the kind
 * already stored in the value.
 */
#include "cefsim/runtime/script_value.h"

#include <cmath>
#include <limits>

namespace cefsim {

ScriptValue::Kind ScriptValue::NumberKind(double value) {
  if (!(value == std::floor(value)) || std::isinf(value) ||
      (value == 0 && std::signbit(value)))
    return Kind::kDouble;  // NaN, fractions, infinities, -0
  if (value >= -2147483648.0 && value <= 2147483647.0)
    return Kind::kInt;
  if (value >= 2147483648.0 && value <= 4294967295.0)
    return Kind::kUInt;
  return Kind::kDouble;
}

// The double is kept for every number, since GetDoubleValue reads it for ints too. For the uint
// 4294967295 the bits are 0xFFFFFFFF, which GetIntValue reads back as -1.
void ScriptValue::SetNumber(double value) {
  double_ = value;
  if (kind_ == Kind::kInt)
    bits_ = static_cast<uint32_t>(static_cast<int32_t>(value));
  else if (kind_ == Kind::kUInt)
    bits_ = static_cast<uint32_t>(value);
}

namespace {

// base::Time's epoch (1601-01-01) is this many microseconds before 1970's.
constexpr int64_t kUnixEpochInBaseTime = INT64_C(11644473600000000);

}  // namespace

int64_t ScriptValue::FromScriptTime(double ms) {
  // A saturating cast, NaN giving 0: an invalid Date reads as 1970.
  const double us = ms * 1000.0;
  // The 9.2e18 limits lie just inside the int64_t range, so the final cast never sees a value it
  // cannot hold.
  int64_t delta;
  if (std::isnan(us))
    delta = 0;
  else if (us >= 9.2e18)
    delta = std::numeric_limits<int64_t>::max();
  else if (us <= -9.2e18)
    delta = std::numeric_limits<int64_t>::min();
  else
    delta = static_cast<int64_t>(us);
  // The offset is positive, so the sum can only overflow upwards.
  if (delta > std::numeric_limits<int64_t>::max() - kUnixEpochInBaseTime)
    return std::numeric_limits<int64_t>::max();
  return delta + kUnixEpochInBaseTime;
}

double ScriptValue::ToScriptTime(int64_t base_time) {
  // The largest and smallest times stand for the infinities.
  if (base_time == std::numeric_limits<int64_t>::max())
    return std::numeric_limits<double>::infinity();
  if (base_time == std::numeric_limits<int64_t>::min())
    return -std::numeric_limits<double>::infinity();
  return static_cast<double>(base_time - kUnixEpochInBaseTime) / 1000.0;
}

}  // namespace cefsim
