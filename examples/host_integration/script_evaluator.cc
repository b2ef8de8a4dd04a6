/*
 * Each evaluation pairs a message to the renderer with an EvaluationRequest, whose control block
 * name travels in that message. Evaluate must therefore create the request first, and gives it up
 * to evaluator_ once the message is sent. The Evaluator's tasks come back through a UiTask on
 * TID_UI.
 */
#include "script_evaluator.h"

#include <utility>

#include "include/cef_process_message.h"
#include "include/cef_task.h"
#include "pelk_hostkit/cef/evaluate_message.h"
#include "pelk_hostkit/evaluation_request.h"
#include "ui_task.h"

ScriptEvaluator::ScriptEvaluator()
    : evaluator_(std::make_unique<pelk_hostkit::Evaluator>(
          [](std::function<void()> task) {
            CefPostTask(TID_UI, new UiTask(std::move(task)));
          })) {}

bool ScriptEvaluator::Evaluate(CefRefPtr<CefFrame> frame,
                               const std::string& script,
                               std::chrono::milliseconds timeout,
                               Callback callback,
                               Id* id) {
  std::string error;
  std::unique_ptr<pelk_hostkit::EvaluationRequest> request =
      pelk_hostkit::EvaluationRequest::Create(&error);
  // This return and the next leave before anything is sent, with callback uncalled.
  if (!request)
    return false;
  CefRefPtr<CefProcessMessage> message = pelk_hostkit::CreateEvaluateMessage(
      request->control_block_name(), script, &error);
  if (!message)
    return false;
  frame->SendProcessMessage(PID_RENDERER, message);
  const Id added =
      evaluator_->Add(std::move(request), timeout, std::move(callback));
  // An added of 0 means that the Evaluator took no request; *id then becomes 0 too.
  if (id)
    *id = added;
  return added != 0;
}

void ScriptEvaluator::Cancel(Id id) {
  evaluator_->Cancel(id);
}

void ScriptEvaluator::CancelAll() {
  evaluator_->CancelAll();
}

void ScriptEvaluator::Stop() {
  evaluator_->Stop();
}
