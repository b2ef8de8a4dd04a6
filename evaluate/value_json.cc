/*
 * Walks a script value depth first and appends its JSON text to the JsonText the writer was given.
 * Write resets the state and starts WriteValue at depth 0; WriteArray and WriteObject call it
 * again one level deeper for each entry they write. The first failure is kept in failure_ and
 * false is passed straight up. Appends return nothing to test, so the text's own state is asked
 * through CheckText.
 */
#include "evaluate/value_json.h"

#include <pelk_hostkit/wire_format.h>

#include "text/exact_int.h"
#include "text/iso_date.h"
#include "text/json_form.h"

namespace pelk {

// The order matters: dates, functions and arrays are objects to V8 too, so IsObject has to come
// after them.
const char* ValueTypeName(CefV8Value& value) {
  if (value.IsUndefined())
    return "undefined";
  if (value.IsNull())
    return "null";
  if (value.IsBool())
    return "boolean";
  if (value.IsDouble())
    return "number";
  if (value.IsString())
    return "string";
  if (value.IsDate())
    return "date";
  if (value.IsFunction())
    return "function";
  if (value.IsArray())
    return "array";
  if (value.IsObject())
    return "object";
  return "other";
}

bool ValueJsonWriter::Write(CefRefPtr<CefV8Value> value) {
  failure_ = ValueJsonFailure::kNone;
  path_.clear();
  return WriteValue(value, 0) && CheckText();
}

bool ValueJsonWriter::Fail(ValueJsonFailure failure) {
  failure_ = failure;
  return false;
}

bool ValueJsonWriter::CheckText() {
  return out_->ok() || Fail(ValueJsonFailure::kTooLarge);
}

bool ValueJsonWriter::WriteValue(CefRefPtr<CefV8Value> value, size_t depth) {
  // A value without a JSON form becomes null here, at the top or in an array, where it must hold
  // its place; WriteObject leaves such a member out before it gets this far.
  if (!value || !HasJsonForm(*value) || value->IsNull()) {
    out_->AppendLiteral("null");
    return true;
  }
  if (value->IsBool()) {
    if (value->GetBoolValue())
      out_->AppendLiteral("true");
    else
      out_->AppendLiteral("false");
    return true;
  }
  // Comes before IsDouble so that a whole number IsExactInt accepts is written as an integer.
  if (IsExactInt(*value)) {
    out_->AppendInt(value->GetIntValue());
    return true;
  }
  if (value->IsDouble()) {
    out_->AppendNumber(value->GetDoubleValue());
    return true;
  }
  if (value->IsString()) {
    const CefString text = value->GetStringValue();
    out_->AppendString(text.c_str(), text.length());
    return CheckText();
  }
  if (value->IsDate())
    return WriteDate(*value);
  if (value->IsArray())
    return WriteArray(value, depth);
  return WriteObject(value, depth);
}

bool ValueJsonWriter::WriteDate(CefV8Value& value) {
  char text[kMaxIsoDateText];
  const size_t length =
      WriteIsoDate(UnixMilliseconds(value.GetDateValue()), text);
  // No text could be made for this date, so null stands in and the JSON around it stays well
  // formed.
  if (length == 0) {
    out_->AppendLiteral("null");
    return true;
  }
  out_->Append('"');
  out_->Append(text, length);
  out_->Append('"');
  return true;
}

// The outermost container has depth 0, so one at depth kMaxValueDepth still passes. Only enclosing
// containers are compared: in [a, a] the first a has left path_ before the second is entered, so
// it is written twice and is no cycle.
bool ValueJsonWriter::EnterContainer(CefRefPtr<CefV8Value> container,
                                     size_t depth) {
  if (depth > pelk_wire::kMaxValueDepth)
    return Fail(ValueJsonFailure::kTooDeep);
  for (const CefRefPtr<CefV8Value>& outer : path_) {
    if (outer->IsSame(container))
      return Fail(ValueJsonFailure::kCycle);
  }
  path_.push_back(container);
  return true;
}

CefRefPtr<CefV8Value> ValueJsonWriter::Read(CefV8Value& object,
                                            CefRefPtr<CefV8Value> read) {
  // The caller has already made the read; |object| is needed only for the exception it may hold.
  if (read)
    return read;
  // CEF gives no value when the read threw, and keeps the exception.
  if (object.HasException()) {
    CefRefPtr<CefV8Exception> exception = object.GetException();
    read_failure_ = exception ? exception->GetMessage() : CefString();
    object.ClearException();
  }
  Fail(ValueJsonFailure::kReadFailed);
  return nullptr;
}

bool ValueJsonWriter::WriteArray(CefRefPtr<CefV8Value> array, size_t depth) {
  if (!EnterContainer(array, depth))
    return false;
  const int length = array->GetArrayLength();
  out_->Append('[');
  for (int i = 0; i < length; ++i) {
    if (i > 0)
      out_->Append(',');
    CefRefPtr<CefV8Value> entry = Read(*array, array->GetValue(i));
    if (!entry || !WriteValue(entry, depth + 1))
      return false;
    // Numbers, booleans and null return true without checking the text, so a full text ends the
    // loop here rather than after every remaining entry.
    if (!out_->ok())
      return CheckText();
  }
  out_->Append(']');
  path_.pop_back();
  return CheckText();
}

bool ValueJsonWriter::WriteObject(CefRefPtr<CefV8Value> object,
                                  size_t depth) {
  if (!EnterContainer(object, depth))
    return false;
  std::vector<CefString> keys;
  object->GetKeys(keys);
  out_->Append('{');
  // The loop's position cannot decide the comma, since members may be skipped: if the first of two
  // has no JSON form, the result is {"b":1} and not {,"b":1}.
  bool first = true;
  for (const CefString& key : keys) {
    CefRefPtr<CefV8Value> entry = Read(*object, object->GetValue(key));
    if (!entry)
      return false;
    if (!HasJsonForm(*entry))
      continue;
    if (!first)
      out_->Append(',');
    first = false;
    out_->AppendString(key.c_str(), key.length());
    out_->Append(':');
    if (!WriteValue(entry, depth + 1))
      return false;
    if (!out_->ok())
      return CheckText();
  }
  out_->Append('}');
  path_.pop_back();
  return CheckText();
}

}  // namespace pelk
