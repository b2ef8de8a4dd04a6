// CefV8Value's Create... functions for values that need no context: what
// they hold follows CEF's value rules (script_value.h); the engine makes the
// object (NewDetachedValue).
#include "cefsim/runtime/script_value.h"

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

CefRefPtr<CefV8Value> CefV8Value::CreateDate(CefBaseTime date) {
  // Held as the time: the Date is made when the value enters script.
  CefRefPtr<ScriptValue> v = NewDetachedValue(ScriptValue::Kind::kDate);
  v->SetDate(date.val);
  return v;
}
