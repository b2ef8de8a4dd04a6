// The browser process's side of the page bridge: a CefClient whose
// OnProcessMessageReceived takes "executeInPelk" and "executeInPelkAsync"
// and whose JS dialog handler answers the prompts of executeInPelkSync, all
// through the host kit, for the delegate to act on.
#ifndef PELK_HOST_INTEGRATION_PELK_CLIENT_H_
#define PELK_HOST_INTEGRATION_PELK_CLIENT_H_

#include "include/cef_client.h"
#include "include/cef_jsdialog_handler.h"
#include "pelk_host_delegate.h"

class PelkClient : public CefClient, public CefJSDialogHandler {
 public:
  // |delegate| outlives the client.
  explicit PelkClient(PelkHostDelegate* delegate);
  PelkClient(const PelkClient&) = delete;
  PelkClient& operator=(const PelkClient&) = delete;

  // CefClient:
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefJSDialogHandler:
  bool OnJSDialog(CefRefPtr<CefBrowser> browser,
                  const CefString& origin_url,
                  JSDialogType dialog_type,
                  const CefString& message_text,
                  const CefString& default_prompt_text,
                  CefRefPtr<CefJSDialogCallback> callback,
                  bool& suppress_message) override;

 private:
  PelkHostDelegate* const delegate_;

  IMPLEMENT_REFCOUNTING(PelkClient);
};

#endif  // PELK_HOST_INTEGRATION_PELK_CLIENT_H_
