// Stand-in for CEF: renderer-process callbacks.
#ifndef CEFSIM_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
#define CEFSIM_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

// Gives a renderer process its event hooks, each with a default body, so a handler overrides just
// the ones it needs. By default events are ignored, there is no load handler and messages count as
// unhandled. Browsers, frames and contexts arrive as counted pointers, so a handler can keep one
// past the call by storing it.
class CefDOMNode : public virtual CefBaseRefCounted {};
class CefLoadHandler : public virtual CefBaseRefCounted {};

// Every callback runs on the renderer's main thread.
class CefRenderProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnWebKitInitialized() {}
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefDictionaryValue> extra_info) {}
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {}
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  // Called with |context| entered, before any script of its document runs.
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {}
  // Place to drop script values kept since OnContextCreated. A stored pointer keeps its wrapper
  // object alive, but IsValid on the context turns false once its document is gone.
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) {}
  virtual void OnUncaughtException(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context,
                                   CefRefPtr<CefV8Exception> exception,
                                   CefRefPtr<CefV8StackTrace> stackTrace) {}
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefDOMNode> node) {}
  // True when the message was handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefFrame> frame,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) {
    // An override has to return true itself for the messages it handles.
    return false;
  }
};

#endif  // CEFSIM_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
