// Browsers and frames as a renderer process sees them.
#ifndef CEFSIM_RUNTIME_BROWSER_IMPL_H_
#define CEFSIM_RUNTIME_BROWSER_IMPL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cefsim/channel/messages.h"
#include "cefsim/runtime/absent/absent_features.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"

namespace cefsim {

class FrameImpl;

// Where frames' outgoing messages go (the renderer's channel).
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void SendToHost(const ChildToHostMessage& message) = 0;
};

class BrowserImpl : public AbsentBrowser {
 public:
  BrowserImpl(int id, MessageSink* sink) : id_(id), sink_(sink) {}

  // The frame named |name|, made on first use (|created| then true); the
  // first one without a parent becomes the main frame.
  CefRefPtr<FrameImpl> FindOrAddFrame(const std::u16string& name,
                                      const std::u16string& parent,
                                      bool* created = nullptr);
  CefRefPtr<FrameImpl> FindFrame(const std::u16string& name);
  // |frame|'s document moves to or from another process: in this one that
  // is a new frame object with a new identifier, in its place (children
  // included); the old one is detached.
  CefRefPtr<FrameImpl> ReplaceFrame(CefRefPtr<FrameImpl> frame);
  // Every frame, remote ones included, for the runtime's own use.
  const std::vector<CefRefPtr<FrameImpl>>& frames() const { return frames_; }
  // Ends the browser: frames and sink are let go (breaks reference cycles).
  void Close();
  MessageSink* sink() const { return sink_; }

  bool IsValid() override { return sink_ != nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that.get() == this;
  }
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  // Remote frames are counted, but not listed.
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64_t>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

 private:
  int id_;
  MessageSink* sink_;
  std::vector<CefRefPtr<FrameImpl>> frames_;
  int64_t next_frame_id_ = 1;

  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

class FrameImpl : public AbsentFrame {
 public:
  FrameImpl(CefRefPtr<BrowserImpl> browser, std::u16string name,
            CefRefPtr<FrameImpl> parent, bool is_main, int64_t id);

  const std::u16string& name() const { return name_; }
  bool remote() const { return remote_; }
  void set_remote(bool remote) { remote_ = remote; }
  // Kept in canonical form, as the document's URL is.
  void set_url(const std::u16string& url);
  // The engine's own object; GetV8Context hands out a new one each time.
  CefRefPtr<CefV8Context> context() const { return context_; }
  void set_context(CefRefPtr<CefV8Context> context) { context_ = context; }
  BrowserImpl* browser_impl() const { return browser_.get(); }
  FrameImpl* parent_impl() const { return parent_.get(); }
  void set_parent(CefRefPtr<FrameImpl> parent) { parent_ = parent; }
  void Detach();

  bool IsValid() override { return browser_ != nullptr; }
  bool IsMain() override { return is_main_; }
  CefString GetName() override { return name_; }
  int64_t GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override { return parent_; }
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefV8Context> GetV8Context() override;
  void SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  CefRefPtr<BrowserImpl> browser_;
  std::u16string name_;
  CefRefPtr<FrameImpl> parent_;
  bool is_main_;
  int64_t id_;
  std::u16string url_;
  bool remote_ = false;
  CefRefPtr<CefV8Context> context_;

  IMPLEMENT_REFCOUNTING(FrameImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_BROWSER_IMPL_H_
