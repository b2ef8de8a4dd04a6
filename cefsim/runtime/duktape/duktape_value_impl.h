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
  bool IsPromise() override;
  bool IsSame(CefRefPtr<CefV8Value> that) override;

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
  bool Stashed() const { return stash_id_ != 0; }
  // Pushes the object onto the work thread and returns that thread, with
  // the current context to work in; null when no context is current (CEF
  // works only in one) or this is no usable object.
  duk_context* PushObject(DuktapeContextImpl** work_context);
  // After a call that may have thrown (|ok| false, the error on top of
  // |work|): keeps the exception (reported to the page, or thrown on into
  // the calling script when this value rethrows) or clears the last one.
  // True when it threw.
  bool Caught(duk_context* work, bool ok, DuktapeContextImpl* context);
  // A property key: |name|, or |index| when |name| is null.
  struct Key {
    const CefString* name;
    int index;
    void Push(duk_context* ctx) const;
  };
  bool Has(const Key& key);
  bool Delete(const Key& key);
  CefRefPtr<CefV8Value> Get(const Key& key);
  // |flags| 0: a plain assignment; else duk_def_prop's.
  bool Set(const Key& key, CefRefPtr<CefV8Value> value, duk_uint_t flags);
  // Settles this promise with |value| or, for a rejection, an Error with
  // |message| made in the current context.
  bool Settle(DuktapeValueImpl* value, const CefString* message);

  uint32_t stash_id_ = 0;
  CefRefPtr<DuktapeContextImpl> context_;

  IMPLEMENT_REFCOUNTING(DuktapeValueImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_VALUE_IMPL_H_
