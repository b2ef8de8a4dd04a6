// CEF's rules for script values, shared by both script engines: a value is
// classified once, when it is wrapped, and every Is.../Get...Value answer
// follows from that class and the primitive it held.
#ifndef CEFSIM_RUNTIME_SCRIPT_VALUE_H_
#define CEFSIM_RUNTIME_SCRIPT_VALUE_H_

#include <cstdint>
#include <string>

#include "include/cef_v8.h"

#include "cefsim/runtime/absent/absent_features.h"

namespace cefsim {

class ScriptValue : public AbsentV8Value {
 public:
  enum class Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,   // held as a signed 32-bit integer
    kUInt,  // 2^31 .. 2^32 - 1
    kDouble,
    kDate,
    kString,
    kObject,  // arrays and functions included
    kOther,   // symbols, BigInts: no Is... query answers true
  };

  // The class of a number as V8 holds it: int for integers in the signed
  // 32-bit range (but not -0), uint for 2^31 .. 2^32 - 1, else double.
  static Kind NumberKind(double value);

  Kind kind() const { return kind_; }

  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }
  bool IsUInt() override { return IsInt(); }
  bool IsDouble() override { return IsInt() || kind_ == Kind::kDouble; }
  bool IsDate() override { return kind_ == Kind::kDate; }
  bool IsString() override { return kind_ == Kind::kString; }
  // A Date has a class of its own.
  bool IsObject() override { return kind_ == Kind::kObject; }
  bool IsArray() override { return is_array_; }
  bool IsFunction() override { return is_function_; }
  bool IsPromise() override { return is_promise_; }

  bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
  // A uint reads back as the same 32 bits taken as signed, and the other way.
  int32_t GetIntValue() override {
    return IsInt() ? static_cast<int32_t>(bits_) : 0;
  }
  uint32_t GetUIntValue() override { return IsInt() ? bits_ : 0; }
  double GetDoubleValue() override { return IsDouble() ? double_ : 0; }
  // Every UTF-16 unit kept; "" for anything but a string.
  CefString GetStringValue() override {
    return kind_ == Kind::kString ? CefString(string_) : CefString();
  }
  // A Date is held as its time, read once when it is wrapped: the script
  // object is not kept, and passing the value back makes a new Date.
  CefBaseTime GetDateValue() override {
    CefBaseTime time;
    if (kind_ == Kind::kDate)
      time.val = date_;
    return time;
  }

  // The last call on this object that could throw left its exception here;
  // one that succeeds clears it. Objects only.
  bool HasException() override { return Usable() && last_exception_; }
  CefRefPtr<CefV8Exception> GetException() override {
    return Usable() ? last_exception_ : nullptr;
  }
  bool ClearException() override {
    if (!Usable())
      return false;
    last_exception_ = nullptr;
    return true;
  }
  bool WillRethrowExceptions() override { return Usable() && rethrow_; }
  bool SetRethrowExceptions(bool rethrow) override {
    if (!Usable())
      return false;
    rethrow_ = rethrow;
    return true;
  }

  // Base-time microseconds (since 1601) from a script time (milliseconds
  // since 1970), and back, as Chromium's base::Time converts them.
  static int64_t FromScriptTime(double ms);
  static double ToScriptTime(int64_t base_time);

  // What the engine saw, set once when the value is wrapped or created.
  void SetBool(bool value) { bool_ = value; }
  // |value| must be of |kind_| (int, uint or double).
  void SetNumber(double value);
  void SetString(std::u16string value) { string_ = std::move(value); }
  void SetShape(bool is_array, bool is_function, bool is_promise = false) {
    is_array_ = is_array;
    is_function_ = is_function;
    is_promise_ = is_promise;
  }
  void SetDate(int64_t base_time) { date_ = base_time; }
  // The outcome of a call that could throw: |exception| or, for one that
  // did not throw, null.
  void SetLastException(CefRefPtr<CefV8Exception> exception) {
    last_exception_ = exception;
  }

  // The primitive, for an engine that makes a script value of it.
  bool bool_value() const { return bool_; }
  uint32_t bits() const { return bits_; }
  double number() const { return double_; }
  const std::u16string& string() const { return string_; }
  int64_t date() const { return date_; }
  bool rethrows() const { return rethrow_; }

 protected:
  explicit ScriptValue(Kind kind) : kind_(kind) {}

 private:
  bool Usable() { return kind_ == Kind::kObject && IsValid(); }

  Kind kind_;
  bool bool_ = false;
  uint32_t bits_ = 0;  // int and uint: the 32 bits
  double double_ = 0;
  std::u16string string_;
  bool is_array_ = false;
  bool is_function_ = false;
  bool is_promise_ = false;
  int64_t date_ = 0;
  CefRefPtr<CefV8Exception> last_exception_;
  bool rethrow_ = false;
};

// A new value of |kind| that belongs to no script context yet (what
// CefV8Value::Create... makes); each engine defines it.
CefRefPtr<ScriptValue> NewDetachedValue(ScriptValue::Kind kind);

// Every CefV8Value in this library is a ScriptValue of the one engine.
inline ScriptValue* AsScriptValue(const CefRefPtr<CefV8Value>& value) {
  return static_cast<ScriptValue*>(value.get());
}

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_SCRIPT_VALUE_H_
