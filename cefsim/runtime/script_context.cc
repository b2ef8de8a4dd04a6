/*
 * Puts the shared rules in front of an engine's virtual functions: the global is handed out, and
 * script entered or run, only while the context is valid and outside a forbidden scope. Eval and
 * AskHost hold a reference to the context across their calls, because the document can be replaced
 * meanwhile. Invalidate is final, as nothing sets valid_ again.
 */
#include "cefsim/runtime/script_context.h"

#include "cefsim/runtime/context_handle.h"
#include "cefsim/runtime/script_forbidden_scope.h"

namespace cefsim {

ScriptContext::ScriptContext(ScriptHost* host, CefRefPtr<BrowserImpl> browser,
                             CefRefPtr<FrameImpl> frame)
    : host_(host), browser_(browser), frame_(frame) {}

void ScriptContext::Invalidate() {
  if (!valid_)
    return;
  // Cleared before the engine's teardown, so that a call arriving during it is already refused.
  valid_ = false;
  InvalidateEngine();
  browser_ = nullptr;
  frame_ = nullptr;
}

bool ScriptContext::MayRunScript() const {
  return valid_ && !ScriptForbiddenScope::IsForbidden();
}

CefRefPtr<CefV8Value> ScriptContext::GetGlobal() {
  return MayRunScript() ? EngineGlobal() : nullptr;
}

bool ScriptContext::Enter() {
  if (!MayRunScript())
    return false;
  EnterEngine();
  return true;
}

bool ScriptContext::Exit() {
  // Tests valid_ alone, so a context entered earlier can still be left inside a forbidden scope.
  return valid_ && ExitEngine();
}

bool ScriptContext::IsSame(CefRefPtr<CefV8Context> that) {
  // The argument may be a ContextHandle, as the renderer gives its handler, so the target is
  // compared, not the pointer itself.
  return ContextHandle::Target(that.get()) == this;
}

bool ScriptContext::Eval(const CefString& code,
                         const CefString& script_url,
                         int start_line,
                         CefRefPtr<CefV8Value>& retval,
                         CefRefPtr<CefV8Exception>& exception) {
  retval = nullptr;
  exception = nullptr;
  if (code.empty() || !MayRunScript())
    return false;
  // Keeps this context alive through a nested prompt that might replace the
  // document.
  CefRefPtr<ScriptContext> self(this);
  Evaluation eval{code, script_url.ToString16(), start_line, nullptr, nullptr};
  const bool evaluated = EvalInEngine(eval);
  exception = eval.exception;
  if (evaluated) {
    retval = eval.retval;
    return true;
  }
  // Without an exception the engine could not take the code at all, and nothing is reported.
  if (exception)
    ReportCaught(exception->GetMessage().ToString16());
  return false;
}

void ScriptContext::ReportCaught(const std::u16string& message) {
  if (valid_)
    host_->ReportException(browser_.get(), frame_.get(), message);
}

std::optional<std::u16string> ScriptContext::AskHost(
    const WireText& message, const WireText& default_text) {
  if (!valid_)
    return std::nullopt;
  CefRefPtr<ScriptContext> keep(this);
  return host_->RunPrompt(browser_.get(), frame_.get(), message, default_text);
}

}  // namespace cefsim
