// The script engine on V8.
#include "cefsim/runtime/script_engine.h"

#include "cefsim/runtime/v8/v8_context_impl.h"
#include "cefsim/runtime/v8/v8_runtime.h"

namespace cefsim {
namespace {

// Gives the host's script calls to V8. Building it starts V8 if need be, since it asks for the
// isolate at once. The contexts it is handed back are cast straight to V8ContextImpl, so they must
// be the ones CreateContext returned.
class V8Engine : public ScriptEngine {
 public:
  explicit V8Engine(ScriptHost* host)
      : host_(host), isolate_(V8Runtime::Isolate()) {}

  CefRefPtr<CefV8Context> CreateContext(CefRefPtr<BrowserImpl> browser,
                                        CefRefPtr<FrameImpl> frame) override {
    return new V8ContextImpl(isolate_, host_, browser, frame);
  }

  void InvalidateContext(CefRefPtr<CefV8Context> context) override {
    static_cast<V8ContextImpl*>(context.get())->Invalidate();
  }

  std::optional<std::u16string> RunDocumentScript(
      CefRefPtr<CefV8Context> context,
      const std::u16string& script,
      const std::u16string& url) override {
    // An empty script or an invalid context counts as nothing to run, and gives the same empty
    // result as success.
    auto* impl = static_cast<V8ContextImpl*>(context.get());
    if (script.empty() || !impl->IsValid())
      return std::nullopt;
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Value> result;
    CefRefPtr<CefV8Exception> exception;
    if (impl->Run(ToV8String(isolate_, script), url, 1, &result, &exception))
      return std::nullopt;
    // Run can fail without an exception object, and the fixed text keeps that from looking like
    // success.
    return exception ? exception->GetMessage().ToString16()
                     : std::u16string(u"Uncaught exception");
  }

  void RunMicrotasks() override { isolate_->PerformMicrotaskCheckpoint(); }

 private:
  ScriptHost* host_;
  v8::Isolate* isolate_;
};

}  // namespace

std::unique_ptr<ScriptEngine> CreateScriptEngine(ScriptHost* host) {
  return std::make_unique<V8Engine>(host);
}

}  // namespace cefsim
