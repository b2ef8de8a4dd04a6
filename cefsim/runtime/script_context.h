// What every engine's CefV8Context does alike: the document's browser and
// frame, whether the context is still valid, when script may run (never in
// a forbidden scope, never in a context whose document is gone), Eval's
// argument rules and its report of an uncaught exception. Each engine adds
// its own global, entering and running.
#ifndef CEFSIM_RUNTIME_SCRIPT_CONTEXT_H_
#define CEFSIM_RUNTIME_SCRIPT_CONTEXT_H_

#include <optional>
#include <string>

#include "cefsim/runtime/absent/absent_features.h"
#include "cefsim/runtime/browser_impl.h"
#include "cefsim/runtime/script_engine.h"
#include "include/cef_v8.h"

namespace cefsim {

class ScriptContext : public AbsentV8Context {
 public:
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // The document is gone: the engine lets go of its part, then the
  // context lets go of the browser and the frame.
  void Invalidate();

  // An exception that one of CEF's verbose catches caught (Eval's, or a
  // call on a value): the page's error reporting sees it as uncaught.
  void ReportCaught(const std::u16string& message);

  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code,
            const CefString& script_url,
            int start_line,
            CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

 protected:
  ScriptContext(ScriptHost* host, CefRefPtr<BrowserImpl> browser,
                CefRefPtr<FrameImpl> frame);
  ~ScriptContext() override = default;

  // The page's prompt(message, default), answered by the host; nullopt when
  // the host cancelled or the document is gone.
  std::optional<std::u16string> AskHost(const WireText& message,
                                        const WireText& default_text);

  // The engine's parts. Each runs only in a valid context, and all but
  // ExitEngine and InvalidateEngine only where script may run.
  virtual CefRefPtr<CefV8Value> EngineGlobal() = 0;
  virtual void EnterEngine() = 0;
  // False when this context is not the innermost one entered by Enter.
  virtual bool ExitEngine() = 0;
  // One Eval: what it was given, and what it gives back.
  struct Evaluation {
    const CefString& code;  // never empty
    const std::u16string url;
    const int start_line;
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
  };
  // Runs the code; false with |exception| set when it threw or did not
  // compile, and also when the engine cannot take it at all.
  virtual bool EvalInEngine(Evaluation& eval) = 0;
  virtual void InvalidateEngine() = 0;

 private:
  // A valid context outside every forbidden scope.
  bool MayRunScript() const;

  ScriptHost* const host_;
  CefRefPtr<BrowserImpl> browser_;
  CefRefPtr<FrameImpl> frame_;
  bool valid_ = true;
};

// What every engine's exception tells alike: the message, the line and the
// script it came from. V8's adds positions and columns.
class ScriptException : public AbsentV8Exception {
 public:
  CefString GetMessage() override { return message_; }
  CefString GetSourceLine() override { return source_line_; }
  CefString GetScriptResourceName() override { return resource_name_; }
  int GetLineNumber() override { return line_; }

 protected:
  std::u16string message_;
  std::u16string source_line_;
  std::u16string resource_name_;
  int line_ = 0;
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_SCRIPT_CONTEXT_H_
