#include "cefsim/runtime/values_impl.h"

namespace cefsim {
namespace {

// A list keeps its strings as UTF-8, so what it gives back is the UTF-16
// text with every unpaired surrogate replaced by U+FFFD.
std::u16string AsListKeepsIt(std::u16string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      text[i] = 0xFFFD;
    }
  }
  return text;
}

// The kind of each WireValue alternative, in the order of the variant.
constexpr CefValueType kTypes[] = {VTYPE_NULL, VTYPE_BOOL, VTYPE_INT,
                                   VTYPE_DOUBLE, VTYPE_STRING};

}  // namespace

void ListValueImpl::FromWire(const WireValueList& values) {
  entries_ = values;
  for (auto& entry : entries_) {
    if (auto* text = std::get_if<std::u16string>(&entry))
      *text = AsListKeepsIt(std::move(*text));
  }
}

bool ListValueImpl::SetSize(size_t size) {
  if (read_only_)
    return false;
  entries_.resize(size);  // new entries hold std::monostate: null
  return true;
}

bool ListValueImpl::Clear() {
  if (read_only_)
    return false;
  entries_.clear();
  return true;
}

bool ListValueImpl::Remove(size_t index) {
  if (read_only_ || index >= entries_.size())
    return false;
  entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
  return true;
}

CefValueType ListValueImpl::GetType(size_t index) {
  if (index >= entries_.size())
    return VTYPE_INVALID;
  return kTypes[entries_[index].index()];
}

bool ListValueImpl::GetBool(size_t index) {
  if (index >= entries_.size())
    return false;
  const bool* v = std::get_if<bool>(&entries_[index]);
  return v ? *v : false;
}

int ListValueImpl::GetInt(size_t index) {
  if (index >= entries_.size())
    return 0;
  const int32_t* v = std::get_if<int32_t>(&entries_[index]);
  return v ? *v : 0;
}

double ListValueImpl::GetDouble(size_t index) {
  if (index >= entries_.size())
    return 0;
  const double* v = std::get_if<double>(&entries_[index]);
  return v ? *v : 0;
}

CefString ListValueImpl::GetString(size_t index) {
  if (index >= entries_.size())
    return CefString();
  const std::u16string* v = std::get_if<std::u16string>(&entries_[index]);
  return v ? CefString(*v) : CefString();
}

template <class T>
bool ListValueImpl::Set(size_t index, T value) {
  if (read_only_)
    return false;
  if (index >= entries_.size())
    entries_.resize(index + 1);
  entries_[index] = std::move(value);
  return true;
}

bool ListValueImpl::SetNull(size_t index) {
  return Set(index, std::monostate{});
}
bool ListValueImpl::SetBool(size_t index, bool value) {
  return Set(index, value);
}
bool ListValueImpl::SetInt(size_t index, int value) {
  return Set(index, static_cast<int32_t>(value));
}
bool ListValueImpl::SetDouble(size_t index, double value) {
  return Set(index, value);
}
bool ListValueImpl::SetString(size_t index, const CefString& value) {
  return Set(index, AsListKeepsIt(value.ToString16()));
}

ProcessMessageImpl::ProcessMessageImpl(const CefString& name)
    : name_(name), args_(new ListValueImpl()) {}

CefRefPtr<CefProcessMessage> ProcessMessageImpl::Copy() {
  CefRefPtr<ProcessMessageImpl> copy = new ProcessMessageImpl(name_);
  copy->SetWireArgs(WireArgs());
  return copy;
}

CefRefPtr<CefListValue> ProcessMessageImpl::GetArgumentList() {
  return args_;
}

}  // namespace cefsim

CefRefPtr<CefListValue> CefListValue::Create() {
  return new cefsim::ListValueImpl();
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return new cefsim::DictionaryValueImpl();
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new cefsim::ProcessMessageImpl(name);
}
