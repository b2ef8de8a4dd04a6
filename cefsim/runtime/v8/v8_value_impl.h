// CefV8Value over a V8 value, classified once when it is wrapped.
#ifndef CEFSIM_RUNTIME_V8_V8_VALUE_IMPL_H_
#define CEFSIM_RUNTIME_V8_V8_VALUE_IMPL_H_

#include <string>

#include "cefsim/runtime/v8/v8_context_impl.h"
#include "include/cef_v8.h"
#include "v8.h"

namespace cefsim {

class V8ValueImpl : public CefV8Value {
 public:
  enum class Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,
    kUInt,
    kDouble,
    kDate,
    kString,
    kObject,
    kOther,  // symbols, BigInts
  };

  // |context| is where the value was seen; it may be null.
  static CefRefPtr<V8ValueImpl> Wrap(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     V8ContextImpl* context);
  explicit V8ValueImpl(Kind kind) : kind_(kind) {}

  v8::Local<v8::Value> ToV8(v8::Isolate* isolate);

  bool IsValid() override;
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }
  bool IsUInt() override { return IsInt(); }
  bool IsDouble() override { return IsInt() || kind_ == Kind::kDouble; }
  bool IsDate() override { return kind_ == Kind::kDate; }
  bool IsString() override { return kind_ == Kind::kString; }
  // A Date has a kind of its own, as in CEF.
  bool IsObject() override { return kind_ == Kind::kObject; }
  bool IsArray() override { return is_array_; }
  bool IsFunction() override { return is_function_; }
  bool IsSame(CefRefPtr<CefV8Value> that) override;

  bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
  int32_t GetIntValue() override;
  uint32_t GetUIntValue() override;
  double GetDoubleValue() override;
  CefString GetStringValue() override {
    return kind_ == Kind::kString ? CefString(string_) : CefString();
  }

  bool HasValue(const CefString& key) override;
  bool DeleteValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  bool SetValue(const CefString& key,
                CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  int GetArrayLength() override;
  CefString GetFunctionName() override;
  CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override;

  // Only numbers, strings and bools are set this way.
  void set_bool(bool v) { bool_ = v; }
  void set_uint_bits(uint32_t v) { bits_ = v; }
  void set_double(double v) { double_ = v; }
  void set_string(std::u16string v) { string_ = std::move(v); }

 private:
  // The context to work in for object access: the current one, else the
  // value's own. Empty when there is none.
  v8::Local<v8::Context> WorkContext(v8::Isolate* isolate);
  v8::Local<v8::Object> Object(v8::Isolate* isolate);
  // Calls |use|(isolate, context, object) inside the object's context under
  // a TryCatch; |fallback| when this is no usable object.
  template <typename Result, typename Use>
  Result WithObject(Result fallback, Use use);

  Kind kind_;
  bool bool_ = false;
  uint32_t bits_ = 0;  // int and uint: the 32 bits
  double double_ = 0;
  std::u16string string_;
  bool is_array_ = false;
  bool is_function_ = false;
  v8::Global<v8::Value> handle_;
  CefRefPtr<V8ContextImpl> context_;

  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_V8_V8_VALUE_IMPL_H_
