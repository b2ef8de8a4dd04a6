// Stand-in for CEF: browser-process callbacks (never called in a sub-process).
#ifndef CEFSIM_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
#define CEFSIM_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_

#include "include/cef_base.h"

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {};

#endif  // CEFSIM_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
