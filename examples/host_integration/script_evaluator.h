// Runs scripts in a frame's renderer through "EvaluateJavaScript" and the
// host kit's evaluation request, and hands each outcome back on the UI
// thread. The wait for the renderer's state byte runs on a thread of its
// own: the UI thread must stay free to answer prompts, since the evaluated
// script (or the page) may be inside executeInPelkSync.
#ifndef PELK_HOST_INTEGRATION_SCRIPT_EVALUATOR_H_
#define PELK_HOST_INTEGRATION_SCRIPT_EVALUATOR_H_

#include <chrono>
#include <functional>
#include <string>

#include "include/cef_frame.h"
#include "include/cef_thread.h"

// What the host learnt of one evaluation.
struct EvaluationOutcome {
  // The renderer completed the hand-off (the state byte read StateReady).
  // False: the renderer reported a failure (|error| says which), or the
  // time-out passed first (see the host kit's list of failures that look
  // like this); the request was then given up, so that the renderer stops.
  bool ready = false;
  // The renderer opened the ControlBlock, even if it never finished.
  bool reached = false;
  // With a result: the script's outcome as UTF-8 text. Without one, the
  // outcome was the empty text (undefined, null, a frame without context,
  // ...) or could not be placed.
  bool has_result = false;
  std::string text;
  // The host kit's reason when there is no usable result: the renderer's
  // failure, or a result that could not be trusted; empty on a time-out.
  std::string error;
};

class ScriptEvaluator : public CefBaseRefCounted {
 public:
  using Callback = std::function<void(const EvaluationOutcome&)>;

  // Call on the UI thread. Starts the waiting thread.
  ScriptEvaluator();
  ScriptEvaluator(const ScriptEvaluator&) = delete;
  ScriptEvaluator& operator=(const ScriptEvaluator&) = delete;

  // Call on the UI thread: sends |script| to |frame|'s renderer and calls
  // |callback| on the UI thread once the result is in or |timeout| has
  // passed. False (and no callback) when no ControlBlock can be made.
  // Requests wait one after another on the one waiting thread.
  bool Evaluate(CefRefPtr<CefFrame> frame,
                const std::string& script,
                std::chrono::milliseconds timeout,
                Callback callback);

  // Ends the waiting thread; call before CefShutdown.
  void Stop();

 private:
  CefRefPtr<CefThread> thread_;

  IMPLEMENT_REFCOUNTING(ScriptEvaluator);
};

#endif  // PELK_HOST_INTEGRATION_SCRIPT_EVALUATOR_H_
