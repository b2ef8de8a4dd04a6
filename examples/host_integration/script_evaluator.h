// Runs scripts in a frame's renderer through "EvaluateJavaScript" and the
// host kit's Evaluator, and hands each outcome back on the UI thread. All
// pending requests wait together on the Evaluator's one thread, each with
// its own time-out: the UI thread must stay free to answer prompts, since
// the evaluated script (or the page) may be inside executeInPelkSync.
#ifndef PELK_HOST_INTEGRATION_SCRIPT_EVALUATOR_H_
#define PELK_HOST_INTEGRATION_SCRIPT_EVALUATOR_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "include/cef_frame.h"
#include "pelk_hostkit/evaluator.h"

// What the host learnt of one evaluation: |ready| (the hand-off completed),
// |reached|, |has_result| and |text|, |error| (the kit's reason when there
// is no usable result; empty on a time-out), and the kit's details (status,
// abandoned, late, ...).
using EvaluationOutcome = pelk_hostkit::EvaluationOutcome;

class ScriptEvaluator : public CefBaseRefCounted {
 public:
  using Callback = pelk_hostkit::Evaluator::Callback;
  using Id = pelk_hostkit::Evaluator::Id;

  // Call on the UI thread. Starts the Evaluator's waiting thread.
  ScriptEvaluator();
  ScriptEvaluator(const ScriptEvaluator&) = delete;
  ScriptEvaluator& operator=(const ScriptEvaluator&) = delete;

  // Call on the UI thread: sends |script| to |frame|'s renderer and calls
  // |callback| on the UI thread once the result is in, the renderer reports
  // a failure, |timeout| (from now) has passed or the request is cancelled.
  // False (and no callback) when no ControlBlock can be made, the message
  // would be too large for Chromium, or after Stop(). |*id| (when given)
  // names the request for Cancel.
  bool Evaluate(CefRefPtr<CefFrame> frame,
                const std::string& script,
                std::chrono::milliseconds timeout,
                Callback callback,
                Id* id = nullptr);

  // Ends one request, or every pending one, at once: abandoned, its
  // callback called with status kCancelled.
  void Cancel(Id id);
  void CancelAll();

  // Gives up every pending request (their callbacks are not called) and
  // ends the waiting thread without waiting for any renderer; call before
  // CefShutdown.
  void Stop();

 private:
  std::unique_ptr<pelk_hostkit::Evaluator> evaluator_;

  IMPLEMENT_REFCOUNTING(ScriptEvaluator);
};

#endif  // PELK_HOST_INTEGRATION_SCRIPT_EVALUATOR_H_
