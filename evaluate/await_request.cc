#include "evaluate/await_request.h"

#include <memory>

#include <pelk_hostkit/wire_format.h>

#include "evaluate/await_outcome.h"
#include "include/cef_values.h"

namespace pelk {

namespace {

constexpr size_t kEntryCount = 2;

// One of the two functions given to then(): the first call of either ends
// the request.
class SettleHandler : public CefV8Handler {
 public:
  SettleHandler(CefRefPtr<PendingAwait> await, bool fulfils)
      : await_(await), fulfils_(fulfils) {}

  bool Execute(const CefString& /* name */,
               CefRefPtr<CefV8Value> /* object */,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& /* retval */,
               CefString& /* exception */) override {
    if (!await_->Claim())
      return true;
    CefRefPtr<CefV8Value> value =
        arguments.empty() ? nullptr : arguments[0];
    const std::unique_ptr<JsonText> text =
        fulfils_ ? FulfilledOutcome(value ? value : CefV8Value::CreateUndefined())
                 : RejectedOutcome(value ? value : CefV8Value::CreateUndefined());
    await_->HandOff(*text);
    return true;
  }

 private:
  CefRefPtr<PendingAwait> await_;
  const bool fulfils_;
  IMPLEMENT_REFCOUNTING(SettleHandler);
};

// The exception that |thrower| caught, as a rejection of |await|.
void RejectWithException(CefRefPtr<PendingAwait> await,
                         CefV8Value& thrower) {
  CefRefPtr<CefV8Exception> exception =
      thrower.HasException() ? thrower.GetException() : nullptr;
  thrower.ClearException();
  if (await->Claim())
    await->HandOff(*CaughtOutcome(exception, true));
}

// Awaits |value| when it is a Promise or a thenable; else hands off its
// value at once. |context| is entered.
void Settle(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> value,
            CefRefPtr<PendingAwait> await, PendingAwaits& pending) {
  if (!value || !value->IsObject()) {
    await->Claim();
    await->HandOff(*FulfilledOutcome(value));
    return;
  }
  CefRefPtr<CefV8Value> then = value->GetValue(CefString("then"));
  if (!then) {
    RejectWithException(await, *value);
    return;
  }
  if (!then->IsFunction()) {
    await->Claim();
    await->HandOff(*FulfilledOutcome(value));
    return;
  }
  // In the list before then() runs: a thenable may call back at once.
  pending.Add(context, await);
  CefV8ValueList handlers;
  handlers.push_back(CefV8Value::CreateFunction(
      "onFulfilled", new SettleHandler(await, true)));
  handlers.push_back(CefV8Value::CreateFunction(
      "onRejected", new SettleHandler(await, false)));
  if (!handlers[0] || !handlers[1]) {
    RejectWithException(await, *value);
    return;
  }
  CefRefPtr<CefV8Value> returned =
      then->ExecuteFunctionWithContext(context, value, handlers);
  if (!returned)
    RejectWithException(await, *then);
}

}  // namespace

bool HandleAwaitRequest(CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefProcessMessage> message,
                        PendingAwaits& pending) {
  if (!message || message->GetName() != CefString(pelk_wire::kAwaitMessageName))
    return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (!arguments || arguments->GetSize() != kEntryCount)
    return false;
  CefRefPtr<PendingAwait> await =
      new PendingAwait(frame, arguments->GetString(pelk_wire::kAwaitIdIndex));
  CefRefPtr<CefV8Context> context = frame ? frame->GetV8Context() : nullptr;
  if (!context || !context->Enter()) {
    await->Claim();
    await->HandOff(*ErrorOutcome(pelk_wire::kAwaitErrorNoContext,
                                 "the frame has no script context"));
    return true;
  }
  CefRefPtr<CefV8Value> value;
  CefRefPtr<CefV8Exception> exception;
  if (context->Eval(arguments->GetString(pelk_wire::kAwaitScriptIndex),
                    frame->GetURL(), 0, value, exception)) {
    Settle(context, value, await, pending);
  } else {
    await->Claim();
    await->HandOff(*CaughtOutcome(exception, false));
  }
  value = nullptr;
  exception = nullptr;
  // Reactions of a Promise that has settled already run here.
  context->Exit();
  return true;
}

void ReleaseAwaits(CefRefPtr<CefV8Context> context, PendingAwaits& pending) {
  pending.ReleaseContext(context);
}

}  // namespace pelk
