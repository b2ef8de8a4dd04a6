#include "pelk_client.h"

#include <string>

#include "message_values.h"
#include "pelk_hostkit/sync_prompt.h"
#include "pelk_hostkit/wire_format.h"

PelkClient::PelkClient(PelkHostDelegate* delegate) : delegate_(delegate) {}

bool PelkClient::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> /* frame */,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  if (source_process != PID_RENDERER ||
      message->GetName() != CefString(pelk_wire::kAsyncMessageName))
    return false;
  delegate_->OnAsyncCall(browser,
                         ReadMessageValues(message->GetArgumentList()));
  return true;
}

bool PelkClient::OnJSDialog(CefRefPtr<CefBrowser> browser,
                            const CefString& /* origin_url */,
                            JSDialogType dialog_type,
                            const CefString& message_text,
                            const CefString& /* default_prompt_text */,
                            CefRefPtr<CefJSDialogCallback> callback,
                            bool& /* suppress_message */) {
  if (dialog_type != JSDIALOGTYPE_PROMPT)
    return false;
  const std::u16string text = message_text.ToString16();
  const pelk_hostkit::SyncPrompt prompt = pelk_hostkit::DecodeSyncPrompt(
      std::u16string_view(text.data(), text.size()));
  // An ordinary prompt of the page gets CEF's default dialog.
  if (!prompt.is_sync_call)
    return false;
  std::string answer;
  // A record that does not decode was not made by the sub-process: the call
  // yields null, as a cancelled prompt does.
  if (prompt.ok() && delegate_->OnSyncCall(browser, prompt.record, &answer))
    callback->Continue(true, CefString(answer));
  else
    callback->Continue(false, CefString());
  return true;
}
