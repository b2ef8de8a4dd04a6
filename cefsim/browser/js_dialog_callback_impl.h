// The callback of one JavaScript dialog: kept by the client as long as it
// likes, answered once, from any thread (the answer goes out on the UI
// thread).
#ifndef CEFSIM_BROWSER_JS_DIALOG_CALLBACK_IMPL_H_
#define CEFSIM_BROWSER_JS_DIALOG_CALLBACK_IMPL_H_

#include <cstdint>

#include "include/cef_jsdialog_handler.h"

namespace cefsim {

class HostBrowser;

class JSDialogCallbackImpl : public CefJSDialogCallback {
 public:
  JSDialogCallbackImpl(CefRefPtr<HostBrowser> browser, uint64_t dialog)
      : browser_(browser), dialog_(dialog) {}

  void Continue(bool success, const CefString& user_input) override;

 private:
  CefRefPtr<HostBrowser> browser_;
  uint64_t dialog_;

  IMPLEMENT_REFCOUNTING(JSDialogCallbackImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_JS_DIALOG_CALLBACK_IMPL_H_
