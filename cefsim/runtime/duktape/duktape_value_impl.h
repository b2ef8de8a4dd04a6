// CefV8Value over a Duktape value, classified once when it is wrapped.
// Objects (and symbols) stay reachable through the stash record of the
// context they were seen in, for as long as the wrapper or that context
// lives; other values are kept here.
#ifndef CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_VALUE_IMPL_H_
#define CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_VALUE_IMPL_H_

#include <string>

#include "cefsim/runtime/duktape/duktape_context_impl.h"
#include "cefsim/runtime/script_value.h"
#include "duktape.h"
#include "include/cef_v8.h"

namespace cefsim {

class DuktapeValueImpl : public ScriptValue {
 public:
  // The value at |index| of |ctx|; |context| is where it was seen.
  static CefRefPtr<DuktapeValueImpl> Wrap(duk_context* ctx, duk_idx_t index,
                                          DuktapeContextImpl* context);
  explicit DuktapeValueImpl(Kind kind) : ScriptValue(kind) {}
  ~DuktapeValueImpl() override;

  // Pushes the value onto |ctx| (undefined for an object whose context has
  // gone).
  void Push(duk_context* ctx);

  bool IsValid() override;
  bool IsSame(CefRefPtr<CefV8Value> that) override;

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
  bool Stashed() const { return stash_id_ != 0; }
  // Pushes the object onto the work thread and returns that thread, with
  // the context to work in; null when this is no usable object.
  duk_context* PushObject(DuktapeContextImpl** work_context);

  uint32_t stash_id_ = 0;
  CefRefPtr<DuktapeContextImpl> context_;

  IMPLEMENT_REFCOUNTING(DuktapeValueImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_VALUE_IMPL_H_
