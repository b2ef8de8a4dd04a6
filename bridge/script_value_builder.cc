/*
 * Rebuilds a tree of CEF values as script values by mutual recursion: Entry makes scalars itself
 * and hands containers to FromList or FromDictionary, which call Entry for their children one
 * level deeper. A null reference means failure and passes straight up, abandoning the partly built
 * containers, while a script null is an ordinary value. too_deep_ is set here but not cleared, so
 * it also reflects earlier FromEntry calls on the same builder.
 */
#include "bridge/script_value_builder.h"

#include <vector>

#include <pelk_hostkit/wire_format.h>

namespace pelk {

CefRefPtr<CefV8Value> ScriptValueBuilder::FromEntry(CefListValue& list,
                                                    size_t index) {
  if (index >= list.GetSize())
    return CefV8Value::CreateNull();
  // The outermost container has depth 0, so a limit of N admits N + 1 nested containers. Scalars
  // are not tested against it.
  return Entry(list, index, 0);
}

// A list's entry by index or a dictionary's by key: CEF gives both the same
// getters.
template <typename Values, typename Key>
CefRefPtr<CefV8Value> ScriptValueBuilder::Entry(Values& values,
                                                const Key& key,
                                                size_t depth) {
  switch (values.GetType(key)) {
    case VTYPE_BOOL:
      return CefV8Value::CreateBool(values.GetBool(key));
    case VTYPE_INT:
      return CefV8Value::CreateInt(values.GetInt(key));
    case VTYPE_DOUBLE:
      return CefV8Value::CreateDouble(values.GetDouble(key));
    case VTYPE_STRING:
      return CefV8Value::CreateString(values.GetString(key));
    case VTYPE_LIST: {
      CefRefPtr<CefListValue> inner = values.GetList(key);
      return inner ? FromList(*inner, depth) : CefV8Value::CreateNull();
    }
    case VTYPE_DICTIONARY: {
      CefRefPtr<CefDictionaryValue> inner = values.GetDictionary(key);
      return inner ? FromDictionary(*inner, depth)
                   : CefV8Value::CreateNull();
    }
    default:
      return CefV8Value::CreateNull();
  }
}

CefRefPtr<CefV8Value> ScriptValueBuilder::FromList(CefListValue& list,
                                                   size_t depth) {
  // Deeper than the host may send: refused before the stack runs out.
  if (depth > pelk_wire::kMaxMessageValueDepth) {
    too_deep_ = true;
    return nullptr;
  }
  const size_t size = list.GetSize();
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(size));
  if (!array)
    return nullptr;
  for (size_t i = 0; i < size; ++i) {
    CefRefPtr<CefV8Value> entry = Entry(list, i, depth + 1);
    // A null reference here is a child that failed, not a script null, so the whole array is given
    // up rather than left with a hole.
    if (!entry)
      return nullptr;
    array->SetValue(static_cast<int>(i), entry);
  }
  return array;
}

CefRefPtr<CefV8Value> ScriptValueBuilder::FromDictionary(
    CefDictionaryValue& dictionary,
    size_t depth) {
  // Tested here as well as in FromList because the two kinds can alternate: a list in a dictionary
  // in a list is at depth 2.
  if (depth > pelk_wire::kMaxMessageValueDepth) {
    too_deep_ = true;
    return nullptr;
  }
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  if (!object)
    return nullptr;
  std::vector<CefString> keys;
  dictionary.GetKeys(keys);
  for (const CefString& key : keys) {
    CefRefPtr<CefV8Value> entry = Entry(dictionary, key, depth + 1);
    if (!entry)
      return nullptr;
    object->SetValue(key, entry, V8_PROPERTY_ATTRIBUTE_NONE);
  }
  return object;
}

}  // namespace pelk
