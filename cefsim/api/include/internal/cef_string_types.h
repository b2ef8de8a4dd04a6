// Stand-in for CEF: C string structures and the conversions between them.
#ifndef CEFSIM_INCLUDE_INTERNAL_CEF_STRING_TYPES_H_
#define CEFSIM_INCLUDE_INTERNAL_CEF_STRING_TYPES_H_

#include <cstddef>

#include "include/internal/cef_export.h"

extern "C" {

typedef char16_t char16;

typedef struct _cef_string_utf8_t {
  char* str;
  size_t length;
  void (*dtor)(char* str);
} cef_string_utf8_t;

typedef struct _cef_string_utf16_t {
  char16* str;
  size_t length;
  void (*dtor)(char16* str);
} cef_string_utf16_t;

// Converts |src_len| UTF-16 units (U+0000 included) to UTF-8 in |output|,
// which the caller frees with cef_string_utf8_clear. Unpaired surrogates
// become U+FFFD. Returns 0 when anything had to be replaced, else 1.
CEF_EXPORT int cef_string_utf16_to_utf8(const char16* src, size_t src_len,
                                        cef_string_utf8_t* output);

// Converts |src_len| bytes of UTF-8 to UTF-16 in |output|, which the caller
// frees with cef_string_utf16_clear. Invalid sequences become U+FFFD.
// Returns 0 when anything had to be replaced, else 1.
CEF_EXPORT int cef_string_utf8_to_utf16(const char* src, size_t src_len,
                                        cef_string_utf16_t* output);

CEF_EXPORT void cef_string_utf8_clear(cef_string_utf8_t* str);
CEF_EXPORT void cef_string_utf16_clear(cef_string_utf16_t* str);

}  // extern "C"

#endif  // CEFSIM_INCLUDE_INTERNAL_CEF_STRING_TYPES_H_
