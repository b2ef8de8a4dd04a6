#include "evaluate/result_text.h"

#include <cstdio>

#include "text/exact_int.h"

namespace pelk {

namespace {

// Large enough for every "%d" text and for "%lf" of magnitudes below 1e55.
constexpr size_t kShortNumberText = 64;

}  // namespace

std::string FormatInt(int32_t value) {
  char text[kShortNumberText];
  const int length = std::snprintf(text, sizeof(text), "%d", value);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string FormatDouble(double value) {
  char text[kShortNumberText];
  const int length = std::snprintf(text, sizeof(text), "%lf", value);
  if (length < 0)
    return std::string();
  if (static_cast<size_t>(length) < sizeof(text))
    return std::string(text, static_cast<size_t>(length));
  // Up to 309 digits before the point: format again at the full length.
  std::string long_text(static_cast<size_t>(length), '\0');
  std::snprintf(long_text.data(), long_text.size() + 1, "%lf", value);
  return long_text;
}

namespace {

// ASCII text through CEF's conversion, whose result is looked at.
ResultOutcome AsciiText(const std::string& ascii) {
  ResultOutcome outcome;
  outcome.made = outcome.text.FromASCII(ascii.c_str());
  return outcome;
}

}  // namespace

ResultOutcome ResultText(bool evaluated,
                         CefRefPtr<CefV8Value> value,
                         CefRefPtr<CefV8Exception> exception) {
  if (!evaluated)
    return {exception ? exception->GetMessage() : CefString()};
  if (!value)
    return {};
  if (value->IsBool())
    return AsciiText(value->GetBoolValue() ? "true" : "false");
  if (IsExactInt(*value))
    return AsciiText(FormatInt(value->GetIntValue()));
  if (value->IsDouble())
    return AsciiText(FormatDouble(value->GetDoubleValue()));
  return {value->GetStringValue()};
}

}  // namespace pelk
