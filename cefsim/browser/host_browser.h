// A browser as the browser process sees it, and its host (one object, as in
// CEF): one main frame whose document runs in a renderer of its own, the
// client's handlers called on the UI thread for what that renderer says.
#ifndef CEFSIM_BROWSER_HOST_BROWSER_H_
#define CEFSIM_BROWSER_HOST_BROWSER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "cefsim/browser/host_frame.h"
#include "cefsim/browser/renderer_connection.h"
#include "cefsim/runtime/absent/absent_features.h"
#include "include/cef_client.h"

namespace cefsim {

class HostBrowser : public AbsentBrowser, public AbsentBrowserHost {
 public:
  HostBrowser(int id,
              CefRefPtr<CefClient> client,
              std::unique_ptr<RendererConnection> renderer);

  // On the UI thread, once the browser is made: OnAfterCreated, then the
  // load of |url| (see page_source.h).
  void Start(const std::string& url);
  // On the UI thread: what the renderer said.
  void Handle(const ChildToHostMessage& message);
  void RendererGone();
  // On the UI thread: the answer to dialog |dialog|, unless that is no
  // longer the one open.
  void AnswerDialog(uint64_t dialog, bool success, const CefString& text);
  // On the UI thread: ends the renderer and calls OnBeforeClose.
  void DoClose();
  // Sends |message| to the renderer; false once it is gone.
  bool SendToRenderer(const HostToChildMessage& message);

  // CefBrowser:
  bool IsValid() override { return !closed_; }
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  bool IsLoading() override { return loading_; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that.get() == static_cast<CefBrowser*>(this);
  }
  bool HasDocument() override { return has_document_; }
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override { return closed_ ? 0 : 1; }
  void GetFrameIdentifiers(std::vector<int64_t>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

  // CefBrowserHost:
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  // No window to ask: closing always goes ahead, on the UI thread.
  void CloseBrowser(bool force_close) override;
  bool TryCloseBrowser() override;
  CefRefPtr<CefClient> GetClient() override { return client_; }

 private:
  void LoadEnded(bool ok);

  const int id_;
  CefRefPtr<CefClient> client_;
  std::unique_ptr<RendererConnection> renderer_;
  CefRefPtr<HostFrame> frame_;
  bool closed_ = false;
  bool close_posted_ = false;
  bool loading_ = false;
  bool has_document_ = false;
  // The ping whose pong says the document's script has run.
  uint32_t load_ping_ = 0;
  uint32_t next_ping_ = 0;
  // The dialog waiting for an answer (0: none) and the last one given out.
  uint64_t open_dialog_ = 0;
  uint64_t last_dialog_ = 0;

  IMPLEMENT_REFCOUNTING(HostBrowser);
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_HOST_BROWSER_H_
