// Runs scripts in a frame's renderer through "EvaluateJavaScriptAwait",
// whose outcome (a Promise's fulfilment or rejection included) comes back
// as a process message; the host kit's AwaitedEvaluations matches each to
// its request, with a time-out of its own, and hands it to its callback on
// the UI thread. The renderer is never blocked while it awaits.
#ifndef PELK_HOST_INTEGRATION_SCRIPT_AWAITER_H_
#define PELK_HOST_INTEGRATION_SCRIPT_AWAITER_H_

#include <chrono>
#include <memory>
#include <string>

#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "pelk_hostkit/awaited_evaluations.h"

class ScriptAwaiter : public CefBaseRefCounted {
 public:
  using Callback = pelk_hostkit::AwaitedEvaluations::Callback;

  ScriptAwaiter();
  ScriptAwaiter(const ScriptAwaiter&) = delete;
  ScriptAwaiter& operator=(const ScriptAwaiter&) = delete;

  // Sends |script| to |frame|'s renderer; |callback| gets the outcome on the
  // UI thread: kDone with the renderer's outcome, kFailed when its message
  // did not read, kTimedOut after |timeout|, or kCancelled. False (and no
  // callback) when the message would be too large for Chromium, or after
  // Stop(). |*id| (when given) names the request for Cancel.
  bool Evaluate(CefRefPtr<CefFrame> frame,
                const std::string& script,
                std::chrono::milliseconds timeout,
                Callback callback,
                std::string* id = nullptr);

  // From CefClient::OnProcessMessageReceived: true when |message| was an
  // awaited evaluation's result (its request, if still pending, ends).
  bool OnProcessMessageReceived(CefRefPtr<CefProcessMessage> message);

  void Cancel(const std::string& id);
  void CancelAll();
  // Drops every pending request, callbacks uncalled; call before
  // CefShutdown.
  void Stop();

 private:
  std::unique_ptr<pelk_hostkit::AwaitedEvaluations> awaited_;

  IMPLEMENT_REFCOUNTING(ScriptAwaiter);
};

#endif  // PELK_HOST_INTEGRATION_SCRIPT_AWAITER_H_
