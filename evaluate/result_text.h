// How the outcome of an evaluation becomes the text handed to the host.
#ifndef PELK_EVALUATE_RESULT_TEXT_H_
#define PELK_EVALUATE_RESULT_TEXT_H_

#include <cstdint>
#include <string>

#include "include/cef_v8.h"

namespace pelk {

// "%d" text of an integer.
std::string FormatInt(int32_t value);
// "%lf" text of a double, in full however long it is.
std::string FormatDouble(double value);

// The text for one Eval outcome, and whether it could be made: false when
// CEF could not convert the text of a number or a boolean (no memory), so
// that the host is told of a failure rather than given no result.
struct ResultOutcome {
  CefString text;
  bool made = true;
};

// The exception's message when |evaluated| is false, else the text of
// |value|. Empty when there is nothing to show, a failure without an
// exception object included.
ResultOutcome ResultText(bool evaluated,
                         CefRefPtr<CefV8Value> value,
                         CefRefPtr<CefV8Exception> exception);

}  // namespace pelk

#endif  // PELK_EVALUATE_RESULT_TEXT_H_
