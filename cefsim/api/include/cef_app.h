// Stand-in for CEF: the application object and the process entry.
#ifndef CEFSIM_INCLUDE_CEF_APP_H_
#define CEFSIM_INCLUDE_CEF_APP_H_

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"
#include "include/cef_scheme.h"

#if defined(_WIN32)
#include "include/internal/cef_win.h"
#else
#include "include/internal/cef_linux.h"
#endif

class CefApp : public virtual CefBaseRefCounted {
 public:
  // Called in every sub-process before its switches are acted on.
  virtual void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) {}
  virtual void OnRegisterCustomSchemes(
      CefRawPtr<CefSchemeRegistrar> registrar) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() {
    return nullptr;
  }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() {
    return nullptr;
  }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() {
    return nullptr;
  }
};

// Runs a sub-process to its end and returns its exit code; -1 at once when
// the command line has no "type" switch (the browser process); 0 at once,
// calling nothing, when the runtime library's API hash differs from the one
// these headers carry.
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

#endif  // CEFSIM_INCLUDE_CEF_APP_H_
