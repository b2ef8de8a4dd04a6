/*
 * Sorts what the renderer sends into calls on the delegate. Process messages are told apart by
 * name, and a JS dialog counts as a sync call only if SyncCallDialog recognises it. Whatever is
 * not recognised returns false and is left to the caller or to CEF.
 */
#include "pelk_client.h"

#include <string>

#include "pelk_hostkit/cef/async_call_message.h"
#include "pelk_hostkit/cef/message_values.h"
#include "pelk_hostkit/cef/sync_call_dialog.h"
#include "pelk_hostkit/wire_format.h"

PelkClient::PelkClient(PelkHostDelegate* delegate) : delegate_(delegate) {}

bool PelkClient::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  // The names below count only when a renderer sent the message.
  if (source_process != PID_RENDERER)
    return false;
  const CefString name = message->GetName();
  if (name == CefString(pelk_wire::kAsyncMessageName)) {
    delegate_->OnAsyncCall(
        browser, pelk_hostkit::ReadMessageValues(message->GetArgumentList()));
    return true;
  }
  if (name == CefString(pelk_wire::kAsyncCallMessageName)) {
    const pelk_hostkit::AsyncCallDecode call =
        pelk_hostkit::ReadAsyncCall(message);
    // Either way the message is taken: one that does not decode is reported to the delegate and
    // not offered to another handler.
    if (call.ok)
      delegate_->OnAsyncPageCall(browser, frame, call.call);
    else
      delegate_->OnAsyncPageCallFailed(browser, call.error);
    return true;
  }
  return false;
}

bool PelkClient::OnJSDialog(CefRefPtr<CefBrowser> browser,
                            const CefString& origin_url,
                            JSDialogType dialog_type,
                            const CefString& message_text,
                            const CefString& default_prompt_text,
                            CefRefPtr<CefJSDialogCallback> callback,
                            bool& /* suppress_message */) {
  CefRefPtr<pelk_hostkit::SyncCallDialog> dialog =
      pelk_hostkit::SyncCallDialog::FromJSDialog(
          dialog_type, message_text, default_prompt_text, callback);
  // Alerts, confirms and the page's own prompts get CEF's default dialog.
  if (!dialog)
    return false;
  // A record that does not decode was not made by the sub-process (or was
  // cut on its way): the call yields null, as a cancelled prompt does.
  if (!dialog->prompt().ok()) {
    // The page's script is blocked in its prompt until the dialog is answered, so the failure path
    // has to cancel it as well as report it.
    delegate_->OnSyncCallFailed(browser, "the call's record does not decode: " +
                                             dialog->prompt().error);
    dialog->Cancel();
    return true;
  }
  // Returning true keeps CEF from showing its own prompt, so the page now waits for an answer
  // given through |dialog|.
  delegate_->OnSyncCallDialog(browser, origin_url.ToString(), dialog);
  return true;
}
