// A frame as the browser process sees it: the main frame of a HostBrowser,
// whose document lives in the browser's renderer.
#ifndef CEFSIM_BROWSER_HOST_FRAME_H_
#define CEFSIM_BROWSER_HOST_FRAME_H_

#include <cstdint>
#include <string>

#include "cefsim/runtime/absent/absent_features.h"

namespace cefsim {

class HostBrowser;

class HostFrame : public AbsentFrame {
 public:
  // The renderer names the main frame by the empty name, as CEF does.
  HostFrame(CefRefPtr<HostBrowser> browser, int64_t id)
      : browser_(browser), id_(id) {}

  // Kept in canonical form, as the renderer keeps it.
  void set_url(const std::u16string& url);
  // The browser closed: the frame lets it go (breaks the reference cycle).
  void Detach() { browser_ = nullptr; }

  bool IsValid() override { return browser_ != nullptr; }
  bool IsMain() override { return true; }
  CefString GetName() override { return CefString(); }
  int64_t GetIdentifier() override { return id_; }
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  // To PID_RENDERER: the message goes to this frame in the browser's
  // renderer, and is used up.
  void SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  CefRefPtr<HostBrowser> browser_;
  int64_t id_;
  std::u16string url_;

  IMPLEMENT_REFCOUNTING(HostFrame);
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_HOST_FRAME_H_
