/*
 * Converts between trees of Value and CEF's nested lists and dictionaries by recursion. Reader
 * walks down from each top-level entry, counting depth, and stops everywhere once the limit is
 * passed. Writing runs the other way: Set asks MakeList or MakeDictionary for a completed child
 * and only then attaches it to the parent. A failure at any level travels up as null or false.
 */
#include "pelk_hostkit/cef/structured_values.h"

#include <cmath>

#include "pelk_hostkit/async_call.h"

namespace pelk_hostkit {

namespace {

// Reads one entry of a list or a dictionary, |depth| its own depth.
class Reader {
 public:
  bool too_deep() const { return too_deep_; }

  // A list's entry by index or a dictionary's by key: CEF gives both the
  // same getters.
  template <typename Values, typename Key>
  Value Entry(CefRefPtr<Values> values, const Key& key, size_t depth) {
    // |depth| matters only to the two container cases; scalars are returned without a depth check,
    // and a type not listed becomes null.
    switch (values->GetType(key)) {
      case VTYPE_BOOL:
        return Value(values->GetBool(key));
      case VTYPE_INT:
        return Value(static_cast<int32_t>(values->GetInt(key)));
      case VTYPE_DOUBLE:
        return Value(values->GetDouble(key));
      case VTYPE_STRING:
        return Value(values->GetString(key).ToString());
      case VTYPE_LIST:
        return List(values->GetList(key), depth);
      case VTYPE_DICTIONARY:
        return Dictionary(values->GetDictionary(key), depth);
      default:
        return Value();
    }
  }

 private:
  // The limit is tested before any child is visited, which is what bounds the recursion. The null
  // returned for a list that is too deep is only a filler: ReadStructuredValues sees too_deep()
  // and discards the whole result.
  Value List(CefRefPtr<CefListValue> list, size_t depth) {
    if (!Enter(depth) || !list) return Value();
    Value::Array entries;
    const size_t size = list->GetSize();
    entries.reserve(size);
    // Testing the flag here too keeps the siblings of a value that was too deep from being read
    // for nothing.
    for (size_t i = 0; i < size && !too_deep_; ++i)
      entries.push_back(Entry(list, i, depth + 1));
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
      members.emplace_back(key.ToString(), Entry(dict, key, depth + 1));
    }
    return Value(std::move(members));
  }

  // Containers count from 0 at the top-level entry. For [[1]] the outer list enters at 0 and the
  // inner one at 1, so a limit of 1 accepts it, while [[[1]]] enters at 2 and is refused.
  bool Enter(size_t depth) {
    if (depth > kMaxAsyncCallDepth) too_deep_ = true;
    return !too_deep_;
  }

  // Never reset, so one Reader serves one message and its first excess ends the whole read.
  bool too_deep_ = false;
};

// A list or dictionary value for an array or object, filled before it is
// handed to its parent.
CefRefPtr<CefListValue> MakeList(const Value::Array& entries);
// Declared ahead because Set and these two builders call each other.
CefRefPtr<CefDictionaryValue> MakeDictionary(const Value::Object& members);

// Sets a list's entry by index or a dictionary's by key: CEF gives both
// the same setters.
template <typename Values, typename Key>
bool Set(CefRefPtr<Values> values, const Key& key, const Value& value) {
  switch (value.type()) {
    case Value::Type::kNull:
      return values->SetNull(key);
    case Value::Type::kBool:
      return values->SetBool(key, value.bool_value());
    case Value::Type::kInt:
      return values->SetInt(key, value.int_value());
    case Value::Type::kDouble:
      // base::Value would store a non-finite double as 0: null, as the
      // renderer sends one.
      if (!std::isfinite(value.number_value())) return values->SetNull(key);
      return values->SetDouble(key, value.number_value());
    case Value::Type::kString:
      return values->SetString(key, value.string_value());
    case Value::Type::kArray: {
      CefRefPtr<CefListValue> child = MakeList(value.array());
      // Attaching comes last, since |child| is no longer usable once the parent has taken it over.
      // A null child means something further down was refused, and that fails this entry as well.
      return child && values->SetList(key, child);
    }
    case Value::Type::kObject: {
      CefRefPtr<CefDictionaryValue> child = MakeDictionary(value.object());
      return child && values->SetDictionary(key, child);
    }
  }
  return false;
}

CefRefPtr<CefListValue> MakeList(const Value::Array& entries) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  // Sized up front so that each index exists when it is set.
  if (!list || !list->SetSize(entries.size())) return nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!Set(list, i, entries[i])) return nullptr;
  }
  return list;
}

CefRefPtr<CefDictionaryValue> MakeDictionary(const Value::Object& members) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  if (!dict) return nullptr;
  for (const Value::Member& member : members) {
    // One refused member drops the whole dictionary, so the parent never receives a partial
    // object. If a name occurs twice, the later member replaces the earlier one.
    if (!Set(dict, CefString(member.first), member.second)) return nullptr;
  }
  return dict;
}

}  // namespace

bool ReadStructuredValues(CefRefPtr<CefListValue> list, size_t first,
                          std::vector<Value>* values, std::string* error) {
  // Results of an earlier call are dropped first. A null list, or a |first| at or past the end,
  // then succeeds with no values.
  values->clear();
  if (!list) return true;
  Reader reader;
  const size_t size = list->GetSize();
  for (size_t i = first; i < size; ++i) {
    // Every entry starts again at depth 0, so the limit applies to each value by itself and not to
    // the list around them.
    values->push_back(reader.Entry(list, i, 0));
    if (reader.too_deep()) {
      // Emptied so that a failed read leaves no partial values behind. The index reported counts
      // from the start of the list, not from |first|.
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
  // Set recurses as deep as |value| itself nests; CreateAsyncReplyMessage has CheckAsyncReply
  // bound that before it comes here.
  return list && !list->IsReadOnly() && Set(list, index, value);
}

}  // namespace pelk_hostkit
