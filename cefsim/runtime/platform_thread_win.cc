// libcef's thread identity on Windows.
#include <windows.h>

#include "include/internal/cef_thread_internal.h"

extern "C" {

CEF_EXPORT cef_platform_thread_id_t cef_get_current_platform_thread_id(void) {
  return GetCurrentThreadId();
}

CEF_EXPORT cef_platform_thread_handle_t
cef_get_current_platform_thread_handle(void) {
  return GetCurrentThreadId();
}

}  // extern "C"
