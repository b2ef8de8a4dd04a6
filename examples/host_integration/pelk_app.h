// The browser process's CefApp: turns the async page call on in every
// renderer by appending the switch the sub-process looks for
// (pelk_wire::kAsyncCallSwitch) before CEF launches it. Without the
// switch, pages have no executeInPelkAsync.
#ifndef PELK_HOST_INTEGRATION_PELK_APP_H_
#define PELK_HOST_INTEGRATION_PELK_APP_H_

#include "include/cef_app.h"
#include "include/cef_browser_process_handler.h"

class PelkApp : public CefApp, public CefBrowserProcessHandler {
 public:
  PelkApp() = default;
  PelkApp(const PelkApp&) = delete;
  PelkApp& operator=(const PelkApp&) = delete;

  // CefApp:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  // CefBrowserProcessHandler: on the UI thread for a render process, on
  // the IO thread for the GPU process.
  void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> command_line) override;

 private:
  IMPLEMENT_REFCOUNTING(PelkApp);
};

#endif  // PELK_HOST_INTEGRATION_PELK_APP_H_
