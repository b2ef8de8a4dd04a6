#include "pelk_hostkit/cef/structured_values.h"

#include <cmath>

#include "pelk_hostkit/async_call.h"

namespace pelk_hostkit {

namespace {

// Reads one entry of a list or a dictionary, |depth| its own depth.
class Reader {
 public:
  bool too_deep() const { return too_deep_; }

  Value FromList(CefRefPtr<CefListValue> list, size_t index, size_t depth) {
    switch (list->GetType(index)) {
      case VTYPE_BOOL:
        return Value(list->GetBool(index));
      case VTYPE_INT:
        return Value(static_cast<int32_t>(list->GetInt(index)));
      case VTYPE_DOUBLE:
        return Value(list->GetDouble(index));
      case VTYPE_STRING:
        return Value(list->GetString(index).ToString());
      case VTYPE_LIST:
        return List(list->GetList(index), depth);
      case VTYPE_DICTIONARY:
        return Dictionary(list->GetDictionary(index), depth);
      default:
        return Value();
    }
  }

 private:
  Value FromDictionary(CefRefPtr<CefDictionaryValue> dict,
                       const CefString& key, size_t depth) {
    switch (dict->GetType(key)) {
      case VTYPE_BOOL:
        return Value(dict->GetBool(key));
      case VTYPE_INT:
        return Value(static_cast<int32_t>(dict->GetInt(key)));
      case VTYPE_DOUBLE:
        return Value(dict->GetDouble(key));
      case VTYPE_STRING:
        return Value(dict->GetString(key).ToString());
      case VTYPE_LIST:
        return List(dict->GetList(key), depth);
      case VTYPE_DICTIONARY:
        return Dictionary(dict->GetDictionary(key), depth);
      default:
        return Value();
    }
  }

  Value List(CefRefPtr<CefListValue> list, size_t depth) {
    if (!Enter(depth) || !list) return Value();
    Value::Array entries;
    const size_t size = list->GetSize();
    entries.reserve(size);
    for (size_t i = 0; i < size && !too_deep_; ++i)
      entries.push_back(FromList(list, i, depth + 1));
    return Value(std::move(entries));
  }

  Value Dictionary(CefRefPtr<CefDictionaryValue> dict, size_t depth) {
    if (!Enter(depth) || !dict) return Value();
    CefDictionaryValue::KeyList keys;
    dict->GetKeys(keys);
    Value::Object members;
    members.reserve(keys.size());
    for (const CefString& key : keys) {
      if (too_deep_) break;
      members.emplace_back(key.ToString(), FromDictionary(dict, key, depth + 1));
    }
    return Value(std::move(members));
  }

  bool Enter(size_t depth) {
    if (depth > kMaxAsyncCallDepth) too_deep_ = true;
    return !too_deep_;
  }

  bool too_deep_ = false;
};

// A list or dictionary value for an array or object, filled before it is
// handed to its parent.
CefRefPtr<CefListValue> MakeList(const Value::Array& entries);
CefRefPtr<CefDictionaryValue> MakeDictionary(const Value::Object& members);

bool SetInList(CefRefPtr<CefListValue> list, size_t index, const Value& value) {
  switch (value.type()) {
    case Value::Type::kNull:
      return list->SetNull(index);
    case Value::Type::kBool:
      return list->SetBool(index, value.bool_value());
    case Value::Type::kInt:
      return list->SetInt(index, value.int_value());
    case Value::Type::kDouble:
      // base::Value would store a non-finite double as 0: null, as the
      // renderer sends one.
      if (!std::isfinite(value.number_value())) return list->SetNull(index);
      return list->SetDouble(index, value.number_value());
    case Value::Type::kString:
      return list->SetString(index, value.string_value());
    case Value::Type::kArray: {
      CefRefPtr<CefListValue> child = MakeList(value.array());
      return child && list->SetList(index, child);
    }
    case Value::Type::kObject: {
      CefRefPtr<CefDictionaryValue> child = MakeDictionary(value.object());
      return child && list->SetDictionary(index, child);
    }
  }
  return false;
}

bool SetInDictionary(CefRefPtr<CefDictionaryValue> dict, const CefString& key,
                     const Value& value) {
  switch (value.type()) {
    case Value::Type::kNull:
      return dict->SetNull(key);
    case Value::Type::kBool:
      return dict->SetBool(key, value.bool_value());
    case Value::Type::kInt:
      return dict->SetInt(key, value.int_value());
    case Value::Type::kDouble:
      if (!std::isfinite(value.number_value())) return dict->SetNull(key);
      return dict->SetDouble(key, value.number_value());
    case Value::Type::kString:
      return dict->SetString(key, value.string_value());
    case Value::Type::kArray: {
      CefRefPtr<CefListValue> child = MakeList(value.array());
      return child && dict->SetList(key, child);
    }
    case Value::Type::kObject: {
      CefRefPtr<CefDictionaryValue> child = MakeDictionary(value.object());
      return child && dict->SetDictionary(key, child);
    }
  }
  return false;
}

CefRefPtr<CefListValue> MakeList(const Value::Array& entries) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  if (!list || !list->SetSize(entries.size())) return nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!SetInList(list, i, entries[i])) return nullptr;
  }
  return list;
}

CefRefPtr<CefDictionaryValue> MakeDictionary(const Value::Object& members) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  if (!dict) return nullptr;
  for (const Value::Member& member : members) {
    if (!SetInDictionary(dict, member.first, member.second)) return nullptr;
  }
  return dict;
}

}  // namespace

bool ReadStructuredValues(CefRefPtr<CefListValue> list, size_t first,
                          std::vector<Value>* values, std::string* error) {
  values->clear();
  if (!list) return true;
  Reader reader;
  const size_t size = list->GetSize();
  for (size_t i = first; i < size; ++i) {
    values->push_back(reader.FromList(list, i, 0));
    if (reader.too_deep()) {
      values->clear();
      *error = "entry " + std::to_string(i) +
               " nests deeper than the limit of " +
               std::to_string(kMaxAsyncCallDepth);
      return false;
    }
  }
  return true;
}

bool WriteStructuredValue(CefRefPtr<CefListValue> list, size_t index,
                          const Value& value) {
  return list && !list->IsReadOnly() && SetInList(list, index, value);
}

}  // namespace pelk_hostkit
