// The application object: the one object through which CEF calls this
// executable, as its CefApp and, in renderers, its render-process handler.
#ifndef PELK_APP_SUB_PROC_APP_H_
#define PELK_APP_SUB_PROC_APP_H_

#include "include/cef_app.h"
#include "include/cef_render_process_handler.h"

namespace pelk {

// Both bases are served by this one object and its single reference count, so it lives until the
// last CefRefPtr to either side is gone, which may be after main has dropped its own.
class SubProcApp : public CefApp, public CefRenderProcessHandler {
 public:
  SubProcApp() = default;
  SubProcApp(const SubProcApp&) = delete;
  SubProcApp& operator=(const SubProcApp&) = delete;

  // CefApp:
  void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) override;
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override;

  // CefRenderProcessHandler:
  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  // The last callback for a context: no reference to it may be kept once this returns.
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  // Private, so that the object can only be deleted by its own Release; an instance on the stack
  // would not compile.
  ~SubProcApp() override = default;

  IMPLEMENT_REFCOUNTING(SubProcApp);
};

}  // namespace pelk

#endif  // PELK_APP_SUB_PROC_APP_H_
