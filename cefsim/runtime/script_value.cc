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

using cefsim::NewDetachedValue;
using cefsim::ScriptValue;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return NewDetachedValue(ScriptValue::Kind::kUndefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return NewDetachedValue(ScriptValue::Kind::kNull);
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  CefRefPtr<ScriptValue> v = NewDetachedValue(ScriptValue::Kind::kBool);
  v->SetBool(value);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
  CefRefPtr<ScriptValue> v = NewDetachedValue(ScriptValue::Kind::kInt);
  v->SetNumber(value);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
  // Classified like a wrapped number: int when it fits in 31 bits.
  CefRefPtr<ScriptValue> v = NewDetachedValue(ScriptValue::NumberKind(value));
  v->SetNumber(value);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  CefRefPtr<ScriptValue> v = NewDetachedValue(ScriptValue::Kind::kDouble);
  v->SetNumber(value);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  CefRefPtr<ScriptValue> v = NewDetachedValue(ScriptValue::Kind::kString);
  v->SetString(value.ToString16());
  return v;
}
