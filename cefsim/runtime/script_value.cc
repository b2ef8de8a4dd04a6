#include "cefsim/runtime/script_value.h"

#include <cmath>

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

void ScriptValue::SetNumber(double value) {
  double_ = value;
  if (kind_ == Kind::kInt)
    bits_ = static_cast<uint32_t>(static_cast<int32_t>(value));
  else if (kind_ == Kind::kUInt)
    bits_ = static_cast<uint32_t>(value);
}

}  // namespace cefsim
