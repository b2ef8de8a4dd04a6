// The renderer process's runtime: browsers and frames, documents and their
// contexts, and the handler's callbacks, all on the main thread.
#ifndef CEFSIM_RUNTIME_RENDERER_H_
#define CEFSIM_RUNTIME_RENDERER_H_

#include <map>
#include <memory>

#include "cefsim/runtime/browser_impl.h"
#include "cefsim/runtime/message_pump.h"
#include "cefsim/runtime/script_engine.h"
#include "include/cef_render_process_handler.h"

namespace cefsim {

class Renderer : public ScriptHost, public MessageSink {
 public:
  Renderer(MessagePump* pump, CefRefPtr<CefRenderProcessHandler> handler);
  ~Renderer() override;

  // Handles messages until ExitMsg (its code) or a channel failure (1).
  int Run();

  // ScriptHost:
  std::optional<std::u16string> RunPrompt(
      BrowserImpl* browser,
      FrameImpl* frame,
      const std::u16string& message,
      const std::u16string& default_text) override;
  // MessageSink:
  void SendToHost(const ChildToHostMessage& message) override;

 private:
  void Handle(const CreateBrowserMsg& m);
  void Handle(const LoadDocumentMsg& m);
  void Handle(const ProcessMessageMsg& m);
  void ReleaseContext(BrowserImpl* browser, FrameImpl* frame);
  void Shutdown();

  MessagePump* pump_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  std::unique_ptr<ScriptEngine> engine_;
  std::map<int, CefRefPtr<BrowserImpl>> browsers_;
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_RENDERER_H_
