// The example browser process's client: hands the page's calls to
// PelkClient (and through it to the host kit), answers them as the
// PelkHostDelegate (async page calls a moment later, from the UI thread's
// queue), runs a few scripts in the page through ScriptEvaluator once it
// has loaded and then a few awaited ones through ScriptAwaiter, then closes
// the browser and ends the message loop.
// Prints one line per event on standard output.
#ifndef PELK_HOST_INTEGRATION_EXAMPLE_HOST_H_
#define PELK_HOST_INTEGRATION_EXAMPLE_HOST_H_

#include <string>

#include "include/cef_client.h"
#include "pelk_client.h"
#include "pelk_host_delegate.h"
#include "script_awaiter.h"
#include "script_evaluator.h"

class ExampleHost : public CefClient,
                    public CefDisplayHandler,
                    public CefLifeSpanHandler,
                    public CefLoadHandler,
                    public PelkHostDelegate {
 public:
  // Call on the UI thread, after CefInitialize.
  ExampleHost();
  ExampleHost(const ExampleHost&) = delete;
  ExampleHost& operator=(const ExampleHost&) = delete;

  // 0 when everything went as the example expects.
  int exit_code() const { return exit_code_; }

  // CefClient: the page's calls go to PelkClient.
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override {
    return pelk_->GetJSDialogHandler();
  }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefDisplayHandler:
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        cef_log_severity_t level,
                        const CefString& message,
                        const CefString& source,
                        int line) override;
  // CefLifeSpanHandler:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  // CefLoadHandler:
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int http_status_code) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode error_code,
                   const CefString& error_text,
                   const CefString& failed_url) override;

  // PelkHostDelegate:
  void OnAsyncCall(CefRefPtr<CefBrowser> browser,
                   const pelk_hostkit::MessageValues& arguments) override;
  bool OnSyncCall(CefRefPtr<CefBrowser> browser,
                  const std::string& origin_url,
                  const pelk_hostkit::ArgumentRecordData& record,
                  std::string* answer) override;
  void OnSyncCallFailed(CefRefPtr<CefBrowser> browser,
                        const std::string& reason) override;
  void OnAsyncPageCall(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const pelk_hostkit::AsyncCall& call) override;
  void OnAsyncPageCallFailed(CefRefPtr<CefBrowser> browser,
                             const std::string& reason) override;

 private:
  // Runs the next of the example's scripts in |browser|'s main frame, or
  // closes the browser after the last.
  void EvaluateNext(CefRefPtr<CefBrowser> browser);
  // The same for the awaited scripts, which come after.
  void AwaitNext(CefRefPtr<CefBrowser> browser);
  void Fail(const std::string& what);

  CefRefPtr<PelkClient> pelk_;
  CefRefPtr<ScriptEvaluator> evaluator_;
  CefRefPtr<ScriptAwaiter> awaiter_;
  size_t next_script_ = 0;
  size_t next_awaited_ = 0;
  int exit_code_ = 0;

  IMPLEMENT_REFCOUNTING(ExampleHost);
};

#endif  // PELK_HOST_INTEGRATION_EXAMPLE_HOST_H_
