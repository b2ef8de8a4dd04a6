// A reply's CEF values as script values, in the entered context: lists as
// arrays, dictionaries as plain objects, ints and doubles as numbers,
// strings as strings, null, binary or a missing entry as null.
#ifndef PELK_BRIDGE_SCRIPT_VALUE_BUILDER_H_
#define PELK_BRIDGE_SCRIPT_VALUE_BUILDER_H_

#include <cstddef>

#include "include/cef_v8.h"
#include "include/cef_values.h"

namespace pelk {

class ScriptValueBuilder {
 public:
  ScriptValueBuilder() = default;
  ScriptValueBuilder(const ScriptValueBuilder&) = delete;
  ScriptValueBuilder& operator=(const ScriptValueBuilder&) = delete;

  // Entry |index| of |list| as a script value; null when the value nests
  // deeper than kMaxMessageValueDepth (too_deep() then says so) or could not be
  // made.
  CefRefPtr<CefV8Value> FromEntry(CefListValue& list, size_t index);

  bool too_deep() const { return too_deep_; }

 private:
  CefRefPtr<CefV8Value> FromList(CefListValue& list, size_t depth);
  CefRefPtr<CefV8Value> FromDictionary(CefDictionaryValue& dictionary,
                                       size_t depth);
  template <typename Values, typename Key>
  CefRefPtr<CefV8Value> Entry(Values& values, const Key& key, size_t depth);

  bool too_deep_ = false;
};

}  // namespace pelk

#endif  // PELK_BRIDGE_SCRIPT_VALUE_BUILDER_H_
