#include "script_evaluator.h"

#include <memory>
#include <utility>

#include "include/cef_process_message.h"
#include "include/cef_task.h"
#include "include/cef_values.h"
#include "pelk_hostkit/evaluation_request.h"
#include "pelk_hostkit/wire_format.h"

namespace {

// Hands the outcome to the callback on the UI thread.
class ReplyTask : public CefTask {
 public:
  ReplyTask(ScriptEvaluator::Callback callback, EvaluationOutcome outcome)
      : callback_(std::move(callback)), outcome_(std::move(outcome)) {}

  void Execute() override { callback_(outcome_); }

 private:
  ScriptEvaluator::Callback callback_;
  EvaluationOutcome outcome_;

  IMPLEMENT_REFCOUNTING(ReplyTask);
};

// Waits for one request on the waiting thread, takes the text and
// acknowledges at once, so that the renderer, which spins until then, is
// free again before the UI thread even hears of the result. A request that
// ends any other way is abandoned at once, so that the renderer neither
// places a text nobody reads nor waits for an acknowledgement.
class WaitTask : public CefTask {
 public:
  WaitTask(std::unique_ptr<pelk_hostkit::EvaluationRequest> request,
           std::chrono::milliseconds timeout,
           ScriptEvaluator::Callback callback)
      : request_(std::move(request)),
        timeout_(timeout),
        callback_(std::move(callback)) {}

  void Execute() override {
    using Status = pelk_hostkit::EvaluationRequest::Status;
    EvaluationOutcome outcome;
    const Status status = request_->Wait(timeout_);
    outcome.ready = status == Status::kReady;
    outcome.reached = request_->reached();
    if (outcome.ready) {
      outcome.text = request_->CopyText();
      outcome.error = request_->error();
      outcome.has_result = request_->has_result();
      request_->Acknowledge();
    } else {
      if (status == Status::kFailed)
        outcome.error = request_->error();
      request_->Abandon();
    }
    request_.reset();
    CefPostTask(TID_UI, new ReplyTask(std::move(callback_), std::move(outcome)));
  }

 private:
  std::unique_ptr<pelk_hostkit::EvaluationRequest> request_;
  std::chrono::milliseconds timeout_;
  ScriptEvaluator::Callback callback_;

  IMPLEMENT_REFCOUNTING(WaitTask);
};

}  // namespace

ScriptEvaluator::ScriptEvaluator()
    : thread_(CefThread::CreateThread("pelk_evaluation")) {}

bool ScriptEvaluator::Evaluate(CefRefPtr<CefFrame> frame,
                               const std::string& script,
                               std::chrono::milliseconds timeout,
                               Callback callback) {
  std::string error;
  std::unique_ptr<pelk_hostkit::EvaluationRequest> request =
      pelk_hostkit::EvaluationRequest::Create(&error);
  if (!request || !thread_)
    return false;

  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(pelk_wire::kEvaluateMessageName);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetString(pelk_wire::kEvaluateControlBlockIndex,
                       request->control_block_name());
  arguments->SetString(pelk_wire::kEvaluateScriptIndex, script);
  frame->SendProcessMessage(PID_RENDERER, message);

  thread_->GetTaskRunner()->PostTask(
      new WaitTask(std::move(request), timeout, std::move(callback)));
  return true;
}

void ScriptEvaluator::Stop() {
  if (thread_)
    thread_->Stop();
  thread_ = nullptr;
}
