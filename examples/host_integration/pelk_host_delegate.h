// What the host application does with the page's calls. PelkClient decodes
// them with the host kit and hands them here, on CEF's UI thread.
#ifndef PELK_HOST_INTEGRATION_PELK_HOST_DELEGATE_H_
#define PELK_HOST_INTEGRATION_PELK_HOST_DELEGATE_H_

#include <string>

#include "async_reply.h"
#include "include/cef_browser.h"
#include "pelk_hostkit/argument_record.h"
#include "pelk_hostkit/async_call.h"
#include "pelk_hostkit/cef/sync_call_dialog.h"
#include "pelk_hostkit/message_value.h"

class PelkHostDelegate {
 public:
  virtual ~PelkHostDelegate() {}

  // executeInPelk(...): one value per argument. Nothing goes back to the
  // page; its call has already returned.
  virtual void OnAsyncCall(CefRefPtr<CefBrowser> browser,
                           const pelk_hostkit::MessageValues& arguments) = 0;

  // executeInPelkSync(...), answered now: |record| holds the values of the
  // arguments of a kind with a tag, and their count. |origin_url| is the URL
  // of the frame whose prompt carried the call: the main frame's when it is
  // in the caller's process (a child's calls go through it), the calling
  // frame's own when it is a cross-site frame in a process of its own.
  // |*answer| (UTF-8) becomes the call's return value; returning false makes
  // it yield null. The page's renderer waits until this returns.
  virtual bool OnSyncCall(CefRefPtr<CefBrowser> /* browser */,
                          const std::string& /* origin_url */,
                          const pelk_hostkit::ArgumentRecordData& /* record */,
                          std::string* /* answer */) {
    return false;
  }

  // executeInPelkSync(...), answered now or later: the delegate completes
  // |dialog| (dialog->Answer(text) or Cancel()) on any thread, whenever it
  // is ready; the page's renderer waits until then, and a dialog whose last
  // reference goes is cancelled. The record is dialog->prompt().record. By
  // default, OnSyncCall's answer at once. An answer too large for Chromium
  // to carry goes to OnSyncCallFailed when answered through here.
  virtual void OnSyncCallDialog(CefRefPtr<CefBrowser> browser,
                                const std::string& origin_url,
                                CefRefPtr<pelk_hostkit::SyncCallDialog> dialog) {
    std::string answer;
    if (!OnSyncCall(browser, origin_url, dialog->prompt().record, &answer)) {
      dialog->Cancel();
      return;
    }
    std::string reason;
    if (!dialog->Answer(answer, &reason))
      OnSyncCallFailed(browser, reason);
  }

  // executeInPelkAsync(...) from |frame| (only in renderers started with
  // the switch, see PelkApp): |call.arguments| are the page's values whole,
  // arrays and objects included. The page's Promise settles when the host
  // sends its reply to |frame| with SendAsyncReply (async_reply.h), now or
  // later, from any thread; the renderer keeps the call pending until
  // then, or until the document goes. By default the call is rejected.
  virtual void OnAsyncPageCall(CefRefPtr<CefBrowser> /* browser */,
                               CefRefPtr<CefFrame> frame,
                               const pelk_hostkit::AsyncCall& call) {
    std::string reason;
    SendAsyncReply(frame,
                   pelk_hostkit::RejectAsyncCall(
                       call.id, "this host takes no executeInPelkAsync calls"),
                   &reason);
  }

  // An "executeInPelkAsync" message that does not read (no valid call id,
  // arguments nested too deep): nothing can be answered. |reason| is one
  // line, for the host's log.
  virtual void OnAsyncPageCallFailed(CefRefPtr<CefBrowser> /* browser */,
                                     const std::string& /* reason */) {}

  // A synchronous call that yields null without reaching OnSyncCall's
  // answer: its record did not decode, or the answer was too large for
  // Chromium to carry (it would end the browser process). |reason| is one
  // line, for the host's log.
  virtual void OnSyncCallFailed(CefRefPtr<CefBrowser> /* browser */,
                                const std::string& /* reason */) {}
};

#endif  // PELK_HOST_INTEGRATION_PELK_HOST_DELEGATE_H_
