// Stand-in for CEF: one frame of a browser.
#ifndef CEFSIM_INCLUDE_CEF_FRAME_H_
#define CEFSIM_INCLUDE_CEF_FRAME_H_

#include <cstdint>

#include "include/cef_base.h"
#include "include/cef_process_message.h"

class CefBrowser;
class CefV8Context;

class CefFrame : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  virtual CefString GetName() = 0;
  virtual int64_t GetIdentifier() = 0;
  virtual CefRefPtr<CefFrame> GetParent() = 0;
  // The URL of the frame's current document.
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Null when the frame's document is not loaded in this process.
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
  virtual void SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

#endif  // CEFSIM_INCLUDE_CEF_FRAME_H_
