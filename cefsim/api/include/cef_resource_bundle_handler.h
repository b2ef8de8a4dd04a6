// Stand-in for CEF: resource bundle callbacks (never called by the stand-in).
#ifndef CEFSIM_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_
#define CEFSIM_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_

#include "include/cef_base.h"

class CefResourceBundleHandler : public virtual CefBaseRefCounted {};

#endif  // CEFSIM_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_
