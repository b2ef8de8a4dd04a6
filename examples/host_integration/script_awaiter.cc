/*
 * Each script leaves as a process message carrying a fresh request id, and the renderer's reply is
 * matched to its pending request by that id. Evaluate registers the request in awaited_, and
 * OnProcessMessageReceived ends it with a value or a failure. The function given to awaited_ wraps
 * each task in a UiTask posted to TID_UI.
 */
#include "script_awaiter.h"

#include <utility>

#include "pelk_hostkit/cef/await_message.h"
#include "pelk_hostkit/wire_format.h"
#include "ui_task.h"

ScriptAwaiter::ScriptAwaiter()
    : awaited_(std::make_unique<pelk_hostkit::AwaitedEvaluations>(
          [](std::function<void()> task) {
            CefPostTask(TID_UI, new UiTask(std::move(task)));
          })) {}

bool ScriptAwaiter::Evaluate(CefRefPtr<CefFrame> frame,
                             const std::string& script,
                             std::chrono::milliseconds timeout,
                             Callback callback,
                             std::string* id) {
  const std::string request = pelk_hostkit::NewAwaitRequestId();
  std::string error;
  // On a null message the || below skips Add, so nothing is registered and *id stays as it was.
  CefRefPtr<CefProcessMessage> message =
      pelk_hostkit::CreateAwaitMessage(request, script, &error);
  // Registered before it is sent, so that no result can come first.
  if (!message || !awaited_->Add(request, timeout, std::move(callback)))
    return false;
  frame->SendProcessMessage(PID_RENDERER, message);
  if (id)
    *id = request;
  return true;
}

bool ScriptAwaiter::OnProcessMessageReceived(
    CefRefPtr<CefProcessMessage> message) {
  if (message->GetName() != CefString(pelk_wire::kAwaitResultMessageName))
    return false;
  const pelk_hostkit::AwaitResultText result =
      pelk_hostkit::ReadAwaitResultText(message);
  // An unreadable result still ends its request if its id could be read; with an empty id there is
  // nothing to match.
  if (result.ok)
    awaited_->Deliver(result.id, result.json());
  else if (!result.id.empty())
    awaited_->Fail(result.id, result.error);
  return true;
}

void ScriptAwaiter::Cancel(const std::string& id) {
  awaited_->Cancel(id);
}

void ScriptAwaiter::CancelAll() {
  awaited_->CancelAll();
}

void ScriptAwaiter::Stop() {
  awaited_->Stop();
}
