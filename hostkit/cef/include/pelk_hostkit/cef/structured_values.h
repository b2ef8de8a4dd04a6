// Values (pelk_hostkit/value.h) to and from CEF's list and dictionary
// values, as the async page call's messages carry them: null, bool, int,
// double, string, list (an array), dictionary (an object). Binary entries
// read as null. A dictionary's keys come in the order CefDictionaryValue's
// GetKeys gives them (sorted, as base::Value keeps them). NaN and the
// infinities are written as null, as the renderer writes them (base::Value
// would make them 0).
#ifndef PELK_HOSTKIT_CEF_STRUCTURED_VALUES_H_
#define PELK_HOSTKIT_CEF_STRUCTURED_VALUES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "include/cef_values.h"
#include "pelk_hostkit/value.h"

namespace pelk_hostkit {

// The entries of |list| from |first| on, each read whole. False, with
// |error| set, for a value nested deeper than kMaxAsyncCallDepth
// (the value itself at depth 0), so that no message can exhaust the
// host's stack.
bool ReadStructuredValues(CefRefPtr<CefListValue> list, size_t first,
                          std::vector<Value>* values, std::string* error);

// Sets entry |index| of |list| to |value|, arrays and objects as lists and
// dictionaries, built from the innermost out (CEF takes over a list or
// dictionary when it is set, and the reference to it is invalid after).
// False when |list| refuses it (read-only, say).
bool WriteStructuredValue(CefRefPtr<CefListValue> list, size_t index,
                          const Value& value);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CEF_STRUCTURED_VALUES_H_
