// The CefV8Context objects that CEF hands out: GetV8Context,
// GetCurrentContext and GetEnteredContext make a new one at each call,
// over the same context, so that only IsSame tells two apart.
#ifndef CEFSIM_RUNTIME_CONTEXT_HANDLE_H_
#define CEFSIM_RUNTIME_CONTEXT_HANDLE_H_

#include "cefsim/runtime/absent/absent_features.h"
#include "include/cef_v8.h"

namespace cefsim {

class ContextHandle : public AbsentV8Context {
 public:
  // A new handle on |context| (an engine's own object); null for null.
  static CefRefPtr<CefV8Context> New(CefRefPtr<CefV8Context> context);
  // The engine's object behind |context|, whether a handle or that object
  // itself.
  static CefV8Context* Target(CefV8Context* context);

  ~ContextHandle() override;

  bool IsValid() override { return target_->IsValid(); }
  CefRefPtr<CefBrowser> GetBrowser() override { return target_->GetBrowser(); }
  CefRefPtr<CefFrame> GetFrame() override { return target_->GetFrame(); }
  CefRefPtr<CefV8Value> GetGlobal() override { return target_->GetGlobal(); }
  bool Enter() override { return target_->Enter(); }
  bool Exit() override { return target_->Exit(); }
  bool IsSame(CefRefPtr<CefV8Context> that) override {
    return Target(that.get()) == target_.get();
  }
  bool Eval(const CefString& code,
            const CefString& script_url,
            int start_line,
            CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override {
    return target_->Eval(code, script_url, start_line, retval, exception);
  }

 private:
  explicit ContextHandle(CefRefPtr<CefV8Context> target);

  CefRefPtr<CefV8Context> target_;

  IMPLEMENT_REFCOUNTING(ContextHandle);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_CONTEXT_HANDLE_H_
