// CefV8Context over one Duktape thread with a global environment of its own:
// the context of one document.
#ifndef CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_CONTEXT_IMPL_H_
#define CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_CONTEXT_IMPL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cefsim/runtime/script_context.h"
#include "duktape.h"
#include "include/cef_v8.h"

namespace cefsim {

// What a function made by CreateFunction calls. Script objects find it by
// id; it is dropped, handler and all, when its context goes.
struct NativeFunction {
  CefString name;
  CefRefPtr<CefV8Handler> handler;
  uint32_t context_id = 0;
};

class DuktapeContextImpl : public ScriptContext {
 public:
  DuktapeContextImpl(ScriptHost* host, CefRefPtr<BrowserImpl> browser,
                     CefRefPtr<FrameImpl> frame);
  ~DuktapeContextImpl() override;

  // The live context with |id|; null once it is gone.
  static DuktapeContextImpl* FromId(uint32_t id);
  // The live function record with |id|; null once its context is gone.
  static NativeFunction* FunctionFromId(uint32_t id);
  // The context that object access works in now: the current one, else
  // |fallback| when it is still valid.
  static DuktapeContextImpl* WorkContext(DuktapeContextImpl* fallback);

  uint32_t id() const { return id_; }
  duk_context* thread() const { return thread_; }
  uint32_t AddFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);
  // Pushes the global object onto |ctx|.
  void PushGlobal(duk_context* ctx);
  // Runs |code| as a program in this context; |result| (when given) gets
  // the completion value. False with |exception| filled in when it threw
  // or did not compile.
  bool Run(const std::u16string& code, const std::u16string& url,
           int start_line, CefRefPtr<CefV8Value>* result,
           CefRefPtr<CefV8Exception>* exception);

 private:
  static duk_ret_t Prompt(duk_context* ctx);
  static duk_ret_t RunPrompt(duk_context* ctx);

  // ScriptContext:
  CefRefPtr<CefV8Value> EngineGlobal() override;
  void EnterEngine() override;
  bool ExitEngine() override;
  bool EvalInEngine(Evaluation& eval) override;
  void InvalidateEngine() override;

  uint32_t id_;
  duk_context* thread_;
  std::vector<uint32_t> functions_;

  IMPLEMENT_REFCOUNTING(DuktapeContextImpl);
};

class DuktapeExceptionImpl : public ScriptException {
 public:
  // From the thrown value on top of |ctx|'s stack, as V8 reports an
  // uncaught one: "Uncaught " and the value's string form.
  DuktapeExceptionImpl(duk_context* ctx, const std::u16string& code,
                       const std::u16string& url, int start_line);

 private:
  IMPLEMENT_REFCOUNTING(DuktapeExceptionImpl);
};

// Hidden properties of native functions: which record or context they
// belong to. Script cannot see or change them.
inline constexpr char kFunctionIdKey[] = DUK_HIDDEN_SYMBOL("PelkFunction");
inline constexpr char kContextIdKey[] = DUK_HIDDEN_SYMBOL("PelkContext");

// The id stored under |key| on the running native function; 0 when none.
uint32_t CurrentFunctionTag(duk_context* ctx, const char* key);

// Gives the function on top of |ctx| an own, non-writable `name`.
void SetFunctionName(duk_context* ctx, const std::u16string& name);

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_CONTEXT_IMPL_H_
