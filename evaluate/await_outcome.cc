/*
 * Builds the JSON text that reports how an awaited evaluation ended: a value, an exception or an
 * error. Each builder appends to a fresh JsonText capped at kLimit and hands ownership to the
 * caller. Single appends go unchecked; the value and exception builders test ok() once at the end.
 * A text that failed part-way is dropped whole, and an ErrorOutcome is returned in its place, so
 * half-written JSON is not passed on as a result.
 */
#include "evaluate/await_outcome.h"

#include <cstring>
#include <string>
#include <string_view>

#include <pelk_hostkit/wire_format.h>

#include "evaluate/value_json.h"
#include "text/exception_text.h"

namespace pelk {

namespace {

constexpr uint64_t kLimit = pelk_wire::kMaxAwaitJsonBytes;

std::unique_ptr<JsonText> NewText() {
  return std::make_unique<JsonText>(kLimit);
}

// Nothing is escaped here, so the text must hold no quotes, backslashes or control characters. It
// suits fixed codes and type names; other text goes through AppendText.
void AppendAscii(JsonText* out, const char* text) {
  out->Append('"');
  out->Append(text, std::strlen(text));
  out->Append('"');
}

void AppendText(JsonText* out, std::u16string_view text) {
  out->AppendString(text.data(), text.size());
}

// Both keys are written even when the position is unknown, with null as their value.
void AppendPosition(JsonText* out, bool known, int line, int column) {
  out->AppendLiteral(",\"line\":");
  if (known)
    out->AppendInt(line);
  else
    out->AppendLiteral("null");
  out->AppendLiteral(",\"column\":");
  if (known)
    out->AppendInt(column);
  else
    out->AppendLiteral("null");
}

// The view borrows the string's UTF-16 buffer, so the CefString must outlive it and stay
// unchanged. Callers therefore keep theirs in named variables or parameters.
std::u16string_view View(const CefString& text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(text.c_str()),
                             text.length());
}

// The error that replaces a value the writer could not write.
std::unique_ptr<JsonText> FailureOutcome(const ValueJsonWriter& writer,
                                         const JsonText& text) {
  switch (writer.failure()) {
    case ValueJsonFailure::kCycle:
      return ErrorOutcome(pelk_wire::kAwaitErrorCycle,
                          "the value contains itself");
    case ValueJsonFailure::kTooDeep:
      return ErrorOutcome(pelk_wire::kAwaitErrorTooDeep,
                          "the value is nested more than " +
                              std::to_string(pelk_wire::kMaxValueDepth) +
                              " levels deep");
    case ValueJsonFailure::kReadFailed:
      return ErrorOutcome(pelk_wire::kAwaitErrorReadFailed,
                          writer.read_failure_message());
    // kNone gets here when the writer reported no failure but the text itself is not ok, for
    // example after a long stack was appended. Running out of memory and passing the limit share
    // one code and differ in the message.
    case ValueJsonFailure::kTooLarge:
    case ValueJsonFailure::kNone:
      break;
  }
  return ErrorOutcome(pelk_wire::kAwaitErrorTooLarge,
                      text.out_of_memory()
                          ? "no memory for the value's JSON text"
                          : "the value's JSON text is larger than " +
                                std::to_string(kLimit >> 30) + " GiB");
}

// A string property of |object|, or nothing (absent, not a string, or a
// getter that threw).
bool ReadString(CefV8Value& object, const char* key, CefString* text) {
  CefRefPtr<CefV8Value> value = object.GetValue(CefString(key));
  // A throwing getter leaves its exception on the object; clearing it keeps it from affecting the
  // reads that follow.
  if (!value) {
    object.ClearException();
    return false;
  }
  if (!value->IsString())
    return false;
  *text = value->GetStringValue();
  return true;
}

}  // namespace

std::unique_ptr<JsonText> FulfilledOutcome(CefRefPtr<CefV8Value> value) {
  std::unique_ptr<JsonText> text = NewText();
  ValueJsonWriter writer(text.get());
  text->AppendLiteral("{\"value\":");
  if (!writer.Write(value))
    return FailureOutcome(writer, *text);
  text->AppendLiteral(",\"type\":");
  // A null value is reported with the type "undefined".
  AppendAscii(text.get(), value ? ValueTypeName(*value) : "undefined");
  text->Append('}');
  if (!text->ok())
    return FailureOutcome(writer, *text);
  return text;
}

// An object is described by its name, message and stack strings, and one that can't be read as a
// string stays empty, or null for the stack. Any other reason has no such properties and is
// written as "value" instead: a rejection with 5 has an empty name and message, and 5 as its
// value.
std::unique_ptr<JsonText> RejectedOutcome(CefRefPtr<CefV8Value> reason) {
  std::unique_ptr<JsonText> text = NewText();
  ValueJsonWriter writer(text.get());
  const bool is_object = reason && reason->IsObject();
  CefString name;
  CefString message;
  CefString stack;
  bool has_stack = false;
  if (is_object) {
    ReadString(*reason, "name", &name);
    ReadString(*reason, "message", &message);
    has_stack = ReadString(*reason, "stack", &stack);
  }
  text->AppendLiteral("{\"exception\":{\"kind\":\"rejected\",\"name\":");
  AppendText(text.get(), View(name));
  text->AppendLiteral(",\"message\":");
  AppendText(text.get(), View(message));
  // A rejection reason carries no line number of its own, so the position is taken from the stack
  // text.
  const StackPosition position =
      has_stack ? FirstStackFramePosition(View(stack)) : StackPosition();
  AppendPosition(text.get(), position.found, position.line, position.column);
  text->AppendLiteral(",\"stack\":");
  if (has_stack)
    AppendText(text.get(), View(stack));
  else
    text->AppendLiteral("null");
  if (!is_object) {
    text->AppendLiteral(",\"value\":");
    if (!writer.Write(reason))
      return FailureOutcome(writer, *text);
  }
  text->AppendLiteral("}}");
  if (!text->ok())
    return FailureOutcome(writer, *text);
  return text;
}

// The flag changes only "kind"; the rest comes from the exception. With a null exception, the name
// and message are split from an empty string and the position is null.
std::unique_ptr<JsonText> CaughtOutcome(CefRefPtr<CefV8Exception> exception,
                                        bool rejected) {
  std::unique_ptr<JsonText> text = NewText();
  const CefString whole = exception ? exception->GetMessage() : CefString();
  const ExceptionParts parts = SplitExceptionMessage(View(whole));
  // V8 counts lines from 1 and columns from 0; no line, no position.
  const int line = exception ? exception->GetLineNumber() : 0;
  const int column = exception ? exception->GetStartColumn() + 1 : 0;
  text->AppendLiteral("{\"exception\":{\"kind\":");
  if (rejected)
    text->AppendLiteral("\"rejected\"");
  else
    text->AppendLiteral("\"thrown\"");
  text->AppendLiteral(",\"name\":");
  AppendText(text.get(), parts.name);
  text->AppendLiteral(",\"message\":");
  AppendText(text.get(), parts.message);
  AppendPosition(text.get(), line > 0 && column > 0, line, column);
  text->AppendLiteral(",\"stack\":null}}");
  if (!text->ok())
    return ErrorOutcome(pelk_wire::kAwaitErrorTooLarge,
                        "no memory for the exception's JSON text");
  return text;
}

// The code is written unescaped by AppendAscii, so it must be plain text; the message may hold any
// characters, such as those of a script's own exception.
std::unique_ptr<JsonText> ErrorOutcome(const char* code,
                                       const CefString& message) {
  std::unique_ptr<JsonText> text = NewText();
  text->AppendLiteral("{\"error\":{\"code\":");
  AppendAscii(text.get(), code);
  text->AppendLiteral(",\"message\":");
  AppendText(text.get(), View(message));
  text->AppendLiteral("}}");
  return text;
}

}  // namespace pelk
