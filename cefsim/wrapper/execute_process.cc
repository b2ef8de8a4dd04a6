// The caller's side of the process entry, as CEF's wrapper library has it:
// the API check happens here, in code built against these headers.
#include <cstring>

#include "cefsim/runtime/runtime_entry.h"
#include "include/cef_api_hash.h"
#include "include/cef_app.h"

int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  (void)windows_sandbox_info;
  const char* runtime_hash = cef_api_hash(0);
  if (runtime_hash == nullptr ||
      std::strcmp(runtime_hash, CEF_API_HASH_PLATFORM) != 0)
    return 0;
  return cefsim_execute_process(&args, application.get());
}
