/*
 * Wraps a prompt that carries a sync call and makes sure its callback is continued once.
 * FromJSDialog filters and decodes; afterwards Answer, Cancel and the destructor all end in
 * Complete, whose atomic flag decides which of them gets through.
 */
#include "pelk_hostkit/cef/sync_call_dialog.h"

#include <utility>

#include "pelk_hostkit/sync_prompt.h"

namespace pelk_hostkit {

CefRefPtr<SyncCallDialog> SyncCallDialog::FromJSDialog(
    cef_jsdialog_type_t dialog_type,
    const CefString& message_text,
    const CefString& default_prompt_text,
    CefRefPtr<CefJSDialogCallback> callback) {
  if (dialog_type != JSDIALOGTYPE_PROMPT || !callback)
    return nullptr;
  // A large call carries its record as the default text, since Chromium
  // cuts the message: the kit needs both.
  const std::u16string message = message_text.ToString16();
  const std::u16string default_text = default_prompt_text.ToString16();
  SyncPrompt prompt = DecodeSyncPrompt(
      std::u16string_view(message.data(), message.size()),
      std::u16string_view(default_text.data(), default_text.size()));
  // Returning null leaves |callback| untouched, so CEF can still show its own dialog for the
  // page's prompt.
  if (!prompt.is_sync_call)
    return nullptr;
  return new SyncCallDialog(std::move(prompt), callback);
}

SyncCallDialog::SyncCallDialog(SyncPrompt prompt,
                               CefRefPtr<CefJSDialogCallback> callback)
    : prompt_(std::move(prompt)), callback_(callback) {}

SyncCallDialog::~SyncCallDialog() {
  Cancel();
}

bool SyncCallDialog::Answer(const std::string& answer, std::string* reason) {
  if (completed())
    return false;
  const CefString text(answer);
  // Measured on the converted text, not on the UTF-8 bytes: "é" is two bytes in |answer| but one
  // UTF-16 unit here.
  const std::string refusal = PromptAnswerRefusal(text.length());
  if (!refusal.empty()) {
    if (reason)
      *reason = refusal + "; the call yields null";
    Cancel();
    return false;
  }
  return Complete(true, text);
}

bool SyncCallDialog::Cancel() {
  return Complete(false, CefString());
}

// The exchange lets one caller through even when several threads race: the first sees false and
// continues the callback, the others see true and return false. The completed() test in Answer
// merely saves work.
bool SyncCallDialog::Complete(bool success, const CefString& answer) {
  // Once: Chromium takes one reply to a dialog.
  if (completed_.exchange(true))
    return false;
  callback_->Continue(success, answer);
  return true;
}

}  // namespace pelk_hostkit
