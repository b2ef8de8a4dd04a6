// Stand-in for CEF: custom scheme registration (never used by the stand-in).
#ifndef CEFSIM_INCLUDE_CEF_SCHEME_H_
#define CEFSIM_INCLUDE_CEF_SCHEME_H_

#include "include/cef_base.h"

class CefSchemeRegistrar {
 public:
  virtual ~CefSchemeRegistrar() {}
  virtual bool AddCustomScheme(const CefString& scheme_name, int options) = 0;
};

#endif  // CEFSIM_INCLUDE_CEF_SCHEME_H_
