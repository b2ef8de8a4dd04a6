// CefV8Value over a V8 value, classified once when it is wrapped.
#ifndef CEFSIM_RUNTIME_V8_V8_VALUE_IMPL_H_
#define CEFSIM_RUNTIME_V8_V8_VALUE_IMPL_H_

#include <string>

#include "cefsim/runtime/script_value.h"
#include "cefsim/runtime/v8/v8_context_impl.h"
#include "include/cef_v8.h"
#include "v8.h"

namespace cefsim {

class V8ValueImpl : public ScriptValue {
 public:
  // |context| is where the value was seen; it may be null.
  static CefRefPtr<V8ValueImpl> Wrap(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     V8ContextImpl* context);
  explicit V8ValueImpl(Kind kind) : ScriptValue(kind) {}

  v8::Local<v8::Value> ToV8(v8::Isolate* isolate);

  bool IsValid() override;
  bool IsSame(CefRefPtr<CefV8Value> that) override;
  // A wrapped string's text is read from V8 when asked for (V8's strings do
  // not change), straight into the string handed out: no copy is kept.
  CefString GetStringValue() override;

  bool HasValue(const CefString& key) override;
  bool HasValue(int index) override;
  bool DeleteValue(const CefString& key) override;
  bool DeleteValue(int index) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key,
                CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool GetKeys(std::vector<CefString>& keys) override;
  int GetArrayLength() override;
  CefString GetFunctionName() override;
  CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(
      CefRefPtr<CefV8Context> context,
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override;
  bool ResolvePromise(CefRefPtr<CefV8Value> arg) override;
  bool RejectPromise(const CefString& error_message) override;

 private:
  v8::Local<v8::Object> Object(v8::Isolate* isolate);
  // Calls |use|(isolate, context, object) in the current context under a
  // TryCatch; |fallback| when no context is current (CEF works only in
  // one) or this is no usable object. With |records|, a throw is kept as
  // the last exception, as CEF does for calls that may run script.
  template <typename Result, typename Use>
  Result WithObject(Result fallback, bool records, Use use);
  // After a call that may have thrown: keeps its exception (reported to
  // the page, or thrown on when this value rethrows) or clears the last
  // one. True when it threw.
  bool Caught(v8::Isolate* isolate, v8::Local<v8::Context> context,
              v8::TryCatch& try_catch);

  v8::Global<v8::Value> handle_;
  CefRefPtr<V8ContextImpl> context_;

  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_V8_V8_VALUE_IMPL_H_
