// CefV8Context over one V8 context: the context of one document.
#ifndef CEFSIM_RUNTIME_V8_V8_CONTEXT_IMPL_H_
#define CEFSIM_RUNTIME_V8_V8_CONTEXT_IMPL_H_

#include <memory>
#include <vector>

#include "cefsim/runtime/script_context.h"
#include "include/cef_v8.h"
#include "v8.h"

namespace cefsim {

// What a function made by CreateFunction calls. Owned by the context the
// function was made in; the handler is dropped when that context goes.
struct NativeFunction {
  CefString name;
  CefRefPtr<CefV8Handler> handler;
};

class V8ContextImpl : public ScriptContext {
 public:
  V8ContextImpl(v8::Isolate* isolate, ScriptHost* host,
                CefRefPtr<BrowserImpl> browser, CefRefPtr<FrameImpl> frame);
  ~V8ContextImpl() override;

  // Microtask scopes: Enter, each script run and each call made through
  // CEF open one; the queue runs when the outermost closes.
  static void OpenMicrotaskScope();
  static void CloseMicrotaskScope(v8::Isolate* isolate);

  // The impl behind a V8 context made here; null for any other.
  static V8ContextImpl* FromV8(v8::Local<v8::Context> context);

  v8::Local<v8::Context> GetV8(v8::Isolate* isolate) const {
    return context_.Get(isolate);
  }
  NativeFunction* AddFunction(const CefString& name,
                              CefRefPtr<CefV8Handler> handler);
  // Runs |code| with this context entered, |start_line| being the number of
  // its first line; false with |exception| filled in when it threw or did
  // not compile. Microtasks queued meanwhile run at its end unless a scope
  // is still open.
  bool Run(v8::Local<v8::String> code, const std::u16string& url,
           int start_line, v8::Local<v8::Value>* result,
           CefRefPtr<CefV8Exception>* exception);

 private:
  static void Prompt(const v8::FunctionCallbackInfo<v8::Value>& info);

  // ScriptContext:
  CefRefPtr<CefV8Value> EngineGlobal() override;
  void EnterEngine() override;
  bool ExitEngine() override;
  bool EvalInEngine(Evaluation& eval) override;
  void InvalidateEngine() override;

  v8::Isolate* isolate_;
  v8::Global<v8::Context> context_;
  std::vector<std::unique_ptr<NativeFunction>> functions_;

  IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

class V8ExceptionImpl : public ScriptException {
 public:
  V8ExceptionImpl(v8::Isolate* isolate, v8::Local<v8::Context> context,
                  v8::Local<v8::Message> message,
                  v8::Local<v8::Value> exception);

  int GetStartPosition() override { return start_position_; }
  int GetEndPosition() override { return end_position_; }
  int GetStartColumn() override { return start_column_; }
  int GetEndColumn() override { return end_column_; }

 private:
  int start_position_ = 0;
  int end_position_ = 0;
  int start_column_ = 0;
  int end_column_ = 0;

  IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_V8_V8_CONTEXT_IMPL_H_
