/*
 * Brings the client's answer to a prompt back to its browser, at once on the UI thread, else by a
 * task posted there. Without a browser process the answer is dropped.
 */
#include "cefsim/browser/js_dialog_callback_impl.h"

#include "cefsim/browser/browser_process.h"
#include "cefsim/browser/host_browser.h"

namespace cefsim {

void JSDialogCallbackImpl::Continue(bool success, const CefString& user_input) {
  BrowserProcess* process = BrowserProcess::Get();
  if (!process)
    return;
  if (process->ui()->RunsOnCurrentThread()) {
    browser_->AnswerDialog(dialog_, success, user_input);
    return;
  }
  // Copied out, as this callback may be released before the task runs.
  CefRefPtr<HostBrowser> browser = browser_;
  const uint64_t dialog = dialog_;
  const CefString text = user_input;
  process->PostToUi(
      [browser, dialog, success, text] {
        browser->AnswerDialog(dialog, success, text);
      });
}

}  // namespace cefsim
