// libcef's thread identity on POSIX.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "include/internal/cef_thread_internal.h"

extern "C" {

CEF_EXPORT cef_platform_thread_id_t cef_get_current_platform_thread_id(void) {
  // Asks the kernel directly for the calling thread's id, a different value from the pthread_t
  // that the handle function returns.
  return static_cast<cef_platform_thread_id_t>(syscall(SYS_gettid));
}

CEF_EXPORT cef_platform_thread_handle_t
cef_get_current_platform_thread_handle(void) {
  return pthread_self();
}

}  // extern "C"
