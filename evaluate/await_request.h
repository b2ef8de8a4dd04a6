// The host's "EvaluateJavaScriptAwait" request: runs a script in the
// receiving frame and, when its value is a Promise or another thenable,
// waits for it without blocking the renderer; the outcome goes back as JSON
// text from the same frame.
#ifndef PELK_EVALUATE_AWAIT_REQUEST_H_
#define PELK_EVALUATE_AWAIT_REQUEST_H_

#include "evaluate/pending_awaits.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

namespace pelk {

// Handles |message| if it is an awaited evaluation request (entry 0 the
// request id, entry 1 the script); returns true when it was one. Pending
// requests go to |pending|.
bool HandleAwaitRequest(CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefProcessMessage> message,
                        PendingAwaits& pending = PendingAwaits::OfThisProcess());

// The document of |context| is going: its pending requests end with the
// error "context_released".
void ReleaseAwaits(CefRefPtr<CefV8Context> context,
                   PendingAwaits& pending = PendingAwaits::OfThisProcess());

}  // namespace pelk

#endif  // PELK_EVALUATE_AWAIT_REQUEST_H_
