// CefV8Value over a Duktape value, classified once when it is wrapped.
// Objects (and symbols) stay reachable through the stash record of the
// context they were seen in, for as long as the wrapper or that context
// lives; other values are kept here.
#ifndef CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_VALUE_IMPL_H_
#define CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_VALUE_IMPL_H_

#include <string>

#include "cefsim/runtime/duktape/duktape_context_impl.h"
#include "duktape.h"
#include "include/cef_v8.h"

namespace cefsim {

class DuktapeValueImpl : public CefV8Value {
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
    kOther,  // symbols and the like
  };

  // The value at |index| of |ctx|; |context| is where it was seen.
  static CefRefPtr<DuktapeValueImpl> Wrap(duk_context* ctx, duk_idx_t index,
                                          DuktapeContextImpl* context);
  // The kind of a number, as V8 holds it.
  static Kind NumberKind(double value);
  explicit DuktapeValueImpl(Kind kind) : kind_(kind) {}
  ~DuktapeValueImpl() override;

  // Pushes the value onto |ctx| (undefined for an object whose context has
  // gone).
  void Push(duk_context* ctx);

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
  int32_t GetIntValue() override {
    return IsInt() ? static_cast<int32_t>(bits_) : 0;
  }
  uint32_t GetUIntValue() override { return IsInt() ? bits_ : 0; }
  double GetDoubleValue() override { return IsDouble() ? double_ : 0; }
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
  bool Stashed() const { return stash_id_ != 0; }
  // Pushes the object onto the work thread and returns that thread, with
  // the context to work in; null when this is no usable object.
  duk_context* PushObject(DuktapeContextImpl** work_context);

  Kind kind_;
  bool bool_ = false;
  uint32_t bits_ = 0;  // int and uint: the 32 bits
  double double_ = 0;
  std::u16string string_;
  bool is_array_ = false;
  bool is_function_ = false;
  uint32_t stash_id_ = 0;
  CefRefPtr<DuktapeContextImpl> context_;

  IMPLEMENT_REFCOUNTING(DuktapeValueImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_VALUE_IMPL_H_
