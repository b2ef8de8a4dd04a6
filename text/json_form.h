// Which script values JSON has a form for.
#ifndef PELK_TEXT_JSON_FORM_H_
#define PELK_TEXT_JSON_FORM_H_

#include "include/cef_v8.h"

namespace pelk {

// False for undefined, functions, and what CEF shows as none of its kinds
// (symbols, BigInts): JSON.stringify leaves such a member out of an object
// and writes null for it in an array.
inline bool HasJsonForm(CefV8Value& value) {
  if (value.IsUndefined() || value.IsFunction())
    return false;
  return value.IsNull() || value.IsBool() || value.IsDouble() ||
         value.IsString() || value.IsDate() || value.IsObject();
}

}  // namespace pelk

#endif  // PELK_TEXT_JSON_FORM_H_
