// The script engine on Duktape, for platforms without the V8 of libnode.
#include "cefsim/runtime/script_engine.h"

#include "cefsim/runtime/duktape/duktape_context_impl.h"
#include "cefsim/runtime/duktape/duktape_job_queue.h"
#include "cefsim/runtime/duktape/duktape_runtime.h"

namespace cefsim {
namespace {

// Ties Duktape contexts and the job queue to the ScriptEngine interface. A context passed in has
// to be the object that CreateContext returned: it is cast without a check, and a ContextHandle
// would be the wrong type.
class DuktapeEngine : public ScriptEngine {
 public:
  explicit DuktapeEngine(ScriptHost* host) : host_(host) {
    DuktapeRuntime::Heap();
  }

  CefRefPtr<CefV8Context> CreateContext(CefRefPtr<BrowserImpl> browser,
                                        CefRefPtr<FrameImpl> frame) override {
    return new DuktapeContextImpl(host_, browser, frame);
  }

  void InvalidateContext(CefRefPtr<CefV8Context> context) override {
    static_cast<DuktapeContextImpl*>(context.get())->Invalidate();
  }

  std::optional<std::u16string> RunDocumentScript(
      CefRefPtr<CefV8Context> context,
      const std::u16string& script,
      const std::u16string& url) override {
    auto* impl = static_cast<DuktapeContextImpl*>(context.get());
    // Nothing to run counts as no error: a returned string is the message of a failure.
    if (script.empty() || !impl->IsValid())
      return std::nullopt;
    CefRefPtr<CefV8Exception> exception;
    if (impl->Run(script, url, 1, nullptr, &exception))
      return std::nullopt;
    return exception ? exception->GetMessage().ToString16()
                     : std::u16string(u"Uncaught exception");
  }

  void RunMicrotasks() override { DuktapeJobQueue::Run(); }

 private:
  ScriptHost* host_;
};

}  // namespace

std::unique_ptr<ScriptEngine> CreateScriptEngine(ScriptHost* host) {
  return std::make_unique<DuktapeEngine>(host);
}

}  // namespace cefsim
