// Stand-in for CEF: enumerations and plain types shared by the API.
#ifndef CEFSIM_INCLUDE_INTERNAL_CEF_TYPES_H_
#define CEFSIM_INCLUDE_INTERNAL_CEF_TYPES_H_

#include <cstdint>

// As in CEF, the platform's own header comes first, so that its renaming
// macros (GetMessage and the like) apply alike to declarations and callers.
#if defined(_WIN32)
#include <windows.h>
#endif

extern "C" {

// Which process a message goes to or comes from.
typedef enum {
  PID_BROWSER,
  PID_RENDERER,
} cef_process_id_t;

// Type of one entry of a list or dictionary value.
typedef enum {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
} cef_value_type_t;

// Attributes of a property set through CefV8Value::SetValue.
typedef enum {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
} cef_v8_propertyattribute_t;

}  // extern "C"

typedef cef_process_id_t CefProcessId;
typedef cef_value_type_t CefValueType;

#endif  // CEFSIM_INCLUDE_INTERNAL_CEF_TYPES_H_
