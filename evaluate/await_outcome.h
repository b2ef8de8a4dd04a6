// The JSON text of an awaited evaluation's outcome: {"value", "type"},
// {"exception": {...}} or {"error": {"code", "message"}}.
#ifndef PELK_EVALUATE_AWAIT_OUTCOME_H_
#define PELK_EVALUATE_AWAIT_OUTCOME_H_

#include <memory>

#include "include/cef_v8.h"
#include "text/json_text.h"

namespace pelk {

// Each gives the whole text; when the value cannot be written (a cycle, too
// deep, too large, a getter that threw) the text is that error instead.
std::unique_ptr<JsonText> FulfilledOutcome(CefRefPtr<CefV8Value> value);
// A Promise's or thenable's rejection with |reason|.
std::unique_ptr<JsonText> RejectedOutcome(CefRefPtr<CefV8Value> reason);
// An exception CEF caught: the script's own ("thrown"), or a thenable's
// then() that threw (|rejected|).
std::unique_ptr<JsonText> CaughtOutcome(CefRefPtr<CefV8Exception> exception,
                                        bool rejected);
// {"error": {"code": |code|, "message": |message|}}.
std::unique_ptr<JsonText> ErrorOutcome(const char* code,
                                       const CefString& message);

}  // namespace pelk

#endif  // PELK_EVALUATE_AWAIT_OUTCOME_H_
