#include "pelk_client.h"

#include <string>

#include "message_values.h"
#include "pelk_hostkit/message_size.h"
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
                            const CefString& origin_url,
                            JSDialogType dialog_type,
                            const CefString& message_text,
                            const CefString& default_prompt_text,
                            CefRefPtr<CefJSDialogCallback> callback,
                            bool& /* suppress_message */) {
  if (dialog_type != JSDIALOGTYPE_PROMPT)
    return false;
  // A large call carries its record as the default text, since Chromium
  // cuts the message: the kit needs both.
  const std::u16string message = message_text.ToString16();
  const std::u16string default_text = default_prompt_text.ToString16();
  const pelk_hostkit::SyncPrompt prompt = pelk_hostkit::DecodeSyncPrompt(
      std::u16string_view(message.data(), message.size()),
      std::u16string_view(default_text.data(), default_text.size()));
  // An ordinary prompt of the page gets CEF's default dialog.
  if (!prompt.is_sync_call)
    return false;
  // A record that does not decode was not made by the sub-process (or was
  // cut on its way): the call yields null, as a cancelled prompt does.
  if (!prompt.ok()) {
    delegate_->OnSyncCallFailed(browser, "the call's record does not decode: " +
                                             prompt.error);
    callback->Continue(false, CefString());
    return true;
  }
  std::string answer;
  if (!delegate_->OnSyncCall(browser, origin_url.ToString(), prompt.record,
                             &answer)) {
    callback->Continue(false, CefString());
    return true;
  }
  const CefString answer_text(answer);
  // Sending a message of Chromium's limit or more would end this process.
  if (!pelk_hostkit::FitsPromptAnswer(answer_text.length())) {
    delegate_->OnSyncCallFailed(
        browser, "the answer of " + std::to_string(answer_text.length()) +
                     " UTF-16 units needs " +
                     std::to_string(
                         pelk_hostkit::PromptAnswerBytes(answer_text.length())) +
                     " bytes, beyond Chromium's limit of " +
                     std::to_string(pelk_hostkit::kMessageSizeLimit) +
                     "; the call yields null");
    callback->Continue(false, CefString());
    return true;
  }
  callback->Continue(true, answer_text);
  return true;
}
