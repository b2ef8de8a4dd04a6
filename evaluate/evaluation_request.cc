#include "evaluate/evaluation_request.h"

#include <string>

#include "evaluate/hand_off_result.h"
#include "evaluate/result_text.h"
#include <pelk_hostkit/wire_format.h>
#include "include/cef_v8.h"
#include "include/cef_values.h"

namespace pelk {

namespace {

using pelk_wire::kEvaluateMessageName;
constexpr size_t kControlBlockEntry = pelk_wire::kEvaluateControlBlockIndex;
constexpr size_t kScriptEntry = pelk_wire::kEvaluateScriptIndex;
constexpr size_t kEntryCount = 2;

// Evaluates entry |kScriptEntry| in |context|, which is entered. The value
// and the exception are released before the context is left.
ResultOutcome EvaluateEntered(CefRefPtr<CefV8Context> context,
                          CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefListValue> arguments) {
  CefRefPtr<CefV8Value> value;
  CefRefPtr<CefV8Exception> exception;
  const bool evaluated = context->Eval(arguments->GetString(kScriptEntry),
                                       frame->GetURL(), 0, value, exception);
  return ResultText(evaluated, value, exception);
}

// Evaluates entry |kScriptEntry| in |frame|'s context. Empty when the frame
// has no context that can be entered. The text is never assigned, only
// initialized and returned: CefString copies the whole text on assignment.
ResultOutcome EvaluateInFrame(CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefListValue> arguments) {
  CefRefPtr<CefV8Context> context = frame ? frame->GetV8Context() : nullptr;
  const bool entered = context && context->Enter();
  ResultOutcome outcome =
      entered ? EvaluateEntered(context, frame, arguments) : ResultOutcome();
  if (entered)
    context->Exit();
  return outcome;
}

}  // namespace

bool HandleEvaluationRequest(CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefProcessMessage> message) {
  if (!message || message->GetName() != CefString(kEvaluateMessageName))
    return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (!arguments || arguments->GetSize() != kEntryCount)
    return false;
  const ResultOutcome outcome = EvaluateInFrame(frame, arguments);
  // Read only now: a request whose ControlBlock is missing still runs. The
  // whole name, an embedded NUL included, so that it is never cut short to
  // another mapping's name.
  const std::string control_block_name =
      arguments->GetString(kControlBlockEntry).ToString();
  return outcome.made ? HandOffResult(control_block_name, outcome.text)
                      : HandOffFailure(control_block_name);
}

}  // namespace pelk
