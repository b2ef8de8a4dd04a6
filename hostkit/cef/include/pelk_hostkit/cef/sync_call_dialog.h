// One prompt dialog of executeInPelkSync, from CefJSDialogHandler::OnJSDialog
// until the host completes it: decoded with the kit, answered now (inside
// OnJSDialog) or later, from any thread, through the CefJSDialogCallback it
// holds. The page's renderer waits until then.
//
//   bool OnJSDialog(browser, origin_url, type, message, default_text,
//                   callback, suppress) override {
//     auto dialog = SyncCallDialog::FromJSDialog(type, message, default_text,
//                                                callback);
//     if (!dialog) return false;  // not a call: CEF's own dialog
//     ...dialog->prompt().record now, dialog->Answer(text) now or later
//     return true;
//   }
#ifndef PELK_HOSTKIT_CEF_SYNC_CALL_DIALOG_H_
#define PELK_HOSTKIT_CEF_SYNC_CALL_DIALOG_H_

#include <atomic>
#include <string>

#include "include/cef_jsdialog_handler.h"
#include "pelk_hostkit/sync_prompt.h"

namespace pelk_hostkit {

class SyncCallDialog : public CefBaseRefCounted {
 public:
  // Null for anything but a prompt whose message carries a call (an alert,
  // a confirm, the page's own prompts): the host returns false for those.
  static CefRefPtr<SyncCallDialog> FromJSDialog(
      cef_jsdialog_type_t dialog_type,
      const CefString& message_text,
      const CefString& default_prompt_text,
      CefRefPtr<CefJSDialogCallback> callback);

  // The decoded call; prompt().ok() false: its record does not decode (not
  // made by the sub-process, or cut on its way), prompt().error says why.
  const SyncPrompt& prompt() const { return prompt_; }

  // Completes the dialog with |answer| (UTF-8), the call's return value. An
  // answer Chromium could not carry (FitsPromptAnswer: it would end the
  // browser process) cancels the dialog instead, the call yielding null:
  // false with |*reason| (one line, when given). False, doing nothing, once
  // completed. Safe from any thread.
  bool Answer(const std::string& answer, std::string* reason = nullptr);
  // Completes it without an answer: the call yields null. False once
  // completed.
  bool Cancel();
  bool completed() const { return completed_.load(); }

 private:
  SyncCallDialog(SyncPrompt prompt, CefRefPtr<CefJSDialogCallback> callback);
  // An open dialog whose last reference goes is cancelled, so that the page
  // never waits for an answer that nobody can give any more.
  ~SyncCallDialog() override;
  bool Complete(bool success, const CefString& answer);

  const SyncPrompt prompt_;
  const CefRefPtr<CefJSDialogCallback> callback_;
  std::atomic<bool> completed_{false};

  IMPLEMENT_REFCOUNTING(SyncCallDialog);
};

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CEF_SYNC_CALL_DIALOG_H_
