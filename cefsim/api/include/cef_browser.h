// Stand-in for CEF: a browser as seen from a renderer process.
#ifndef CEFSIM_INCLUDE_CEF_BROWSER_H_
#define CEFSIM_INCLUDE_CEF_BROWSER_H_

#include <vector>

#include "include/cef_base.h"

class CefFrame;

class CefBrowser : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  // Null when the main frame's document lives in another process.
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;
};

#endif  // CEFSIM_INCLUDE_CEF_BROWSER_H_
