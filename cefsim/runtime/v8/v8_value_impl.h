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

 private:
  // The context to work in for object access: the current one, else the
  // value's own. Empty when there is none.
  v8::Local<v8::Context> WorkContext(v8::Isolate* isolate);
  v8::Local<v8::Object> Object(v8::Isolate* isolate);
  // Calls |use|(isolate, context, object) inside the object's context under
  // a TryCatch; |fallback| when this is no usable object.
  template <typename Result, typename Use>
  Result WithObject(Result fallback, Use use);

  v8::Global<v8::Value> handle_;
  CefRefPtr<V8ContextImpl> context_;

  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_V8_V8_VALUE_IMPL_H_
