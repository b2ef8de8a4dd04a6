/*
 * Copies V8 values into CEF lists and dictionaries for a process message, adding up the message's
 * size on the way and stopping at the first failure. WriteValue branches on the type and recurses
 * through WriteArray and WriteObject, which call Enter for the depth, cycle and size checks and
 * Read to catch what page getters throw. A failure is permanent: open_ is not unwound after one,
 * so the writer cannot be used again. The size object is the caller's, must outlive the writer and
 * keeps its total from one Write to the next.
 */
#include "bridge/cef_value_writer.h"

#include <cmath>
#include <string>

#include "text/exact_int.h"
#include "text/exception_text.h"
#include "text/iso_date.h"
#include "text/json_form.h"
#include "text/utf16_to_utf8.h"
#include <pelk_hostkit/wire_format.h>

namespace pelk {

namespace {

// The message part of CEF's exception text: "Uncaught TypeError: boom"
// gives "boom".
CefString ExceptionMessage(CefRefPtr<CefV8Exception> exception) {
  if (!exception)
    return CefString();
  const std::u16string text = exception->GetMessage().ToString16();
  return CefString(std::u16string(SplitExceptionMessage(text).message));
}

}  // namespace

CefValueWriter::CefValueWriter(pelk_hostkit::ProcessMessageSize* size)
    : size_(size) {}

bool CefValueWriter::Write(CefListValue& list,
                           size_t index,
                           CefRefPtr<CefV8Value> value) {
  const Slot slot{&list, index, nullptr, nullptr};
  if (!value) {
    // A null value still counts as an entry, but the list's slot is left as it was.
    size_->AddEntry();
    return size_->fits() || Fail(Failure::kTooLarge);
  }
  return WriteValue(slot, *value, 0);
}

bool CefValueWriter::Fail(Failure failure) {
  if (failure_ == Failure::kNone)
    failure_ = failure;
  return false;
}

bool CefValueWriter::WriteString(const Slot& slot, const CefString& text) {
  // Counted in UTF-8 bytes, not UTF-16 units: "é" is one unit but two bytes.
  size_->AddString(Utf8Length(text.c_str(), text.length()));
  // One that is refused anyway is not converted.
  if (!size_->fits())
    return Fail(Failure::kTooLarge);
  if (slot.list)
    slot.list->SetString(slot.index, text);
  else
    slot.dictionary->SetString(*slot.key, text);
  return true;
}

bool CefValueWriter::WriteValue(const Slot& slot,
                                CefV8Value& value,
                                size_t depth) {
  if (value.IsString())
    return WriteString(slot, value.GetStringValue());
  if (value.IsDate())
    return WriteString(
        slot, CefString(IsoDateText(UnixMilliseconds(value.GetDateValue()))));
  // Dates and arrays are objects too, so both tests must come before IsObject or they would be
  // written as dictionaries.
  if (value.IsArray())
    return WriteArray(slot, value, depth);
  if (value.IsObject() && !value.IsFunction())
    return WriteObject(slot, value, depth);

  size_->AddEntry();
  if (!size_->fits())
    return Fail(Failure::kTooLarge);
  CefListValue* list = slot.list;
  CefDictionaryValue* dictionary = slot.dictionary;
  if (value.IsBool()) {
    const bool b = value.GetBoolValue();
    list ? list->SetBool(slot.index, b) : dictionary->SetBool(*slot.key, b);
  } else if (IsExactInt(value)) {
    const int i = value.GetIntValue();
    list ? list->SetInt(slot.index, i) : dictionary->SetInt(*slot.key, i);
  } else if (value.IsDouble() && std::isfinite(value.GetDoubleValue())) {
    const double d = value.GetDoubleValue();
    list ? list->SetDouble(slot.index, d)
         : dictionary->SetDouble(*slot.key, d);
  } else {
    // null; NaN and the infinities, as JSON has them (base::Value would
    // store 0); and in a list or as an argument what has no form:
    // undefined, functions, symbols, BigInts.
    list ? list->SetNull(slot.index) : dictionary->SetNull(*slot.key);
  }
  return true;
}

bool CefValueWriter::Enter(CefV8Value& value, size_t depth) {
  if (depth > pelk_wire::kMaxMessageValueDepth)
    return Fail(Failure::kTooDeep);
  CefRefPtr<CefV8Value> self(&value);
  // open_ holds only the containers on the path down to this one. In [a, a] the second a is fine,
  // as the first has been popped; an a that contains a fails.
  for (CefV8Value* open : open_) {
    if (open->IsSame(self))
      return Fail(Failure::kCycle);
  }
  // A raw pointer is enough because the callers up the stack hold references until the matching
  // pop_back.
  open_.push_back(&value);
  size_->AddContainer();
  return size_->fits() || Fail(Failure::kTooLarge);
}

CefRefPtr<CefV8Value> CefValueWriter::Read(CefV8Value& container,
                                           CefRefPtr<CefV8Value> value) {
  // A null alone is not a failure, so callers test failure_ and not the result. The exception is
  // cleared because CEF keeps it on the container.
  if (!value && container.HasException()) {
    read_error_ = ExceptionMessage(container.GetException());
    container.ClearException();
    Fail(Failure::kReadFailed);
  }
  return value;
}

bool CefValueWriter::WriteArray(const Slot& slot,
                                CefV8Value& array,
                                size_t depth) {
  if (!Enter(array, depth))
    return false;
  CefRefPtr<CefListValue> list = CefListValue::Create();
  // Read once, before any getter runs. Entries removed meanwhile read as undefined and are written
  // as null.
  const int length = array.GetArrayLength();
  if (length > 0)
    list->SetSize(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    CefRefPtr<CefV8Value> entry = Read(array, array.GetValue(i));
    if (failure_ != Failure::kNone)
      return false;
    const Slot inner{list.get(), static_cast<size_t>(i), nullptr, nullptr};
    if (entry) {
      if (!WriteValue(inner, *entry, depth + 1))
        return false;
    } else {
      // SetSize already made this entry null, so it only needs counting.
      size_->AddEntry();
      if (!size_->fits())
        return Fail(Failure::kTooLarge);
    }
  }
  open_.pop_back();
  // Attached only when filled: CEF moves an unowned list into its parent, after which this
  // reference is no longer valid.
  if (slot.list)
    slot.list->SetList(slot.index, list);
  else
    slot.dictionary->SetList(*slot.key, list);
  return true;
}

bool CefValueWriter::WriteObject(const Slot& slot,
                                 CefV8Value& object,
                                 size_t depth) {
  if (!Enter(object, depth))
    return false;
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  std::vector<CefString> keys;
  object.GetKeys(keys);
  for (const CefString& key : keys) {
    // CEF's dictionaries refuse an empty key (its wrapper checks every key).
    if (key.empty())
      continue;
    CefRefPtr<CefV8Value> entry = Read(object, object.GetValue(key));
    if (failure_ != Failure::kNone)
      return false;
    // A member without a form is left out, as JSON leaves it out.
    if (!entry || !HasJsonForm(*entry))
      continue;
    // No limit check is needed here, since WriteValue makes one after adding the value itself.
    size_->AddKey(Utf8Length(key.c_str(), key.length()));
    const Slot inner{nullptr, 0, dictionary.get(), &key};
    if (!WriteValue(inner, *entry, depth + 1))
      return false;
  }
  open_.pop_back();
  if (slot.list)
    slot.list->SetDictionary(slot.index, dictionary);
  else
    slot.dictionary->SetDictionary(*slot.key, dictionary);
  return true;
}

}  // namespace pelk
