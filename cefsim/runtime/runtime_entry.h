// The runtime library's process entry, called by CefExecuteProcess once the
// API hashes agree.
#ifndef CEFSIM_RUNTIME_RUNTIME_ENTRY_H_
#define CEFSIM_RUNTIME_RUNTIME_ENTRY_H_

#include "include/cef_app.h"
#include "include/internal/cef_export.h"

// -1 without a "type" switch; otherwise runs the sub-process and returns its
// exit code.
CEF_EXPORT int cefsim_execute_process(const cef_main_args_t* args,
                                      CefApp* application);

#endif  // CEFSIM_RUNTIME_RUNTIME_ENTRY_H_
