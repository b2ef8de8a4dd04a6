// The host's "EvaluateJavaScript" request: runs a script in the receiving
// frame and hands the outcome, as text, to the host.
#ifndef PELK_EVALUATE_EVALUATION_REQUEST_H_
#define PELK_EVALUATE_EVALUATION_REQUEST_H_

#include "include/cef_frame.h"
#include "include/cef_process_message.h"

namespace pelk {

// Handles |message| if it is an evaluation request: entry 0 names the host's
// ControlBlock, entry 1 is the script. Returns true when it was one and the
// ControlBlock was reached.
bool HandleEvaluationRequest(CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefProcessMessage> message);

}  // namespace pelk

#endif  // PELK_EVALUATE_EVALUATION_REQUEST_H_
