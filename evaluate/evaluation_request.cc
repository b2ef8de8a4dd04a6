#include "evaluate/evaluation_request.h"

#include <string>

#include "evaluate/hand_off_result.h"
#include "evaluate/result_text.h"
#include "hostkit/include/pelk_hostkit/wire_format.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

namespace {

using pelk_wire::kEvaluateMessageName;
constexpr size_t kControlBlockEntry = pelk_wire::kEvaluateControlBlockIndex;
constexpr size_t kScriptEntry = pelk_wire::kEvaluateScriptIndex;
constexpr size_t kEntryCount = 2;

// Evaluates entry |kScriptEntry| in |frame|'s context. Empty when the frame
// has no context that can be entered.
CefString EvaluateInFrame(CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefListValue> arguments) {
  CefRefPtr<CefV8Context> context = frame ? frame->GetV8Context() : nullptr;
  if (!context || !context->Enter())
    return CefString();
  CefString text;
  {
    CefRefPtr<CefV8Value> value;
    CefRefPtr<CefV8Exception> exception;
    const bool evaluated = context->Eval(arguments->GetString(kScriptEntry),
                                         frame->GetURL(), 0, value, exception);
    text = ResultText(evaluated, value, exception);
  }
  context->Exit();
  return text;
}

}  // namespace

bool HandleEvaluationRequest(CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefProcessMessage> message) {
  if (!message || message->GetName() != CefString(kEvaluateMessageName))
    return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (!arguments || arguments->GetSize() != kEntryCount)
    return false;
  const CefString text = EvaluateInFrame(frame, arguments);
  // Read only now: a request whose ControlBlock is missing still runs.
  const std::string control_block_name =
      arguments->GetString(kControlBlockEntry).ToString();
  return HandOffResult(control_block_name.c_str(), text);
}
