// The two global script functions of one V8 context, executeInPelk and
// executeInPelkSync, and the handler behind both.
#ifndef PELK_BRIDGE_SCRIPT_HANDLER_H_
#define PELK_BRIDGE_SCRIPT_HANDLER_H_

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"

namespace pelk {

// Binds both functions, served by one new ScriptHandler for |browser|, to the
// global object of |context|, which CEF has entered.
void InstallScriptFunctions(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefV8Context> context);

class ScriptHandler : public CefV8Handler {
 public:
  explicit ScriptHandler(CefRefPtr<CefBrowser> browser);
  ScriptHandler(const ScriptHandler&) = delete;
  ScriptHandler& operator=(const ScriptHandler&) = delete;

  // CefV8Handler:
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

 private:
  ~ScriptHandler() override = default;

  // The frame through which a call reaches the host: the browser's main
  // frame when it lives in this process, else (a cross-site frame in a
  // process of its own) the frame whose function was called.
  CefRefPtr<CefFrame> HostFrame();

  // executeInPelk: sends the arguments to the host from HostFrame(). A
  // message too large for Chromium is not sent; |exception| says why.
  bool ExecuteAsync(const CefV8ValueList& arguments, CefString& exception);
  // executeInPelkSync: hands the arguments to the host through a prompt call
  // in HostFrame()'s context; the prompt's value becomes |retval|. A prompt
  // too large for Chromium is not made; |exception| says why.
  bool ExecuteSync(const CefV8ValueList& arguments,
                   CefRefPtr<CefV8Value>& retval,
                   CefString& exception);
  // The part of ExecuteSync that runs inside the entered |context|.
  bool EvaluatePrompt(CefRefPtr<CefV8Context> context,
                      const CefString& url,
                      const CefV8ValueList& arguments,
                      CefRefPtr<CefV8Value>& retval,
                      CefString& exception);

  // Only the browser: a handler that held its context (or its frame) would
  // keep it alive through the context's own functions.
  CefRefPtr<CefBrowser> browser_;

  IMPLEMENT_REFCOUNTING(ScriptHandler);
};

}  // namespace pelk

#endif  // PELK_BRIDGE_SCRIPT_HANDLER_H_
