// The renderer process's runtime: browsers and frames, documents and their
// contexts, and the handler's callbacks, all on the main thread.
#ifndef CEFSIM_RUNTIME_RENDERER_H_
#define CEFSIM_RUNTIME_RENDERER_H_

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <memory>
#include <vector>

#include "cefsim/runtime/browser_impl.h"
#include "cefsim/runtime/message_pump.h"
#include "cefsim/runtime/page_environment.h"
#include "cefsim/runtime/script_engine.h"
#include "include/cef_render_process_handler.h"

namespace cefsim {

class Renderer : public ScriptHost, public MessageSink, public PageHost {
 public:
  Renderer(MessagePump* pump, CefRefPtr<CefRenderProcessHandler> handler);
  ~Renderer() override;

  // Handles messages until ExitMsg (its code) or a channel failure (1).
  int Run();

  // ScriptHost:
  std::optional<std::u16string> RunPrompt(
      BrowserImpl* browser,
      FrameImpl* frame,
      const WireText& message,
      const WireText& default_text) override;
  void ReportException(BrowserImpl* browser,
                       FrameImpl* frame,
                       const std::u16string& message) override;
  // MessageSink:
  void SendToHost(const ChildToHostMessage& message) override;
  // PageHost:
  void ScheduleTimer(CefRefPtr<PageEnvironment> page,
                     int id,
                     double delay_ms) override;
  void ConsoleOutput(PageEnvironment* page,
                     const std::u16string& level,
                     const std::u16string& text) override;
  void UncaughtError(PageEnvironment* page,
                     const std::u16string& message) override;

 private:
  void Handle(const CreateBrowserMsg& m);
  void Handle(const LoadDocumentMsg& m);
  void Handle(const ProcessMessageMsg& m);
  void Handle(const SharedProcessMessageMsg& m);
  template <class Msg>
  void Deliver(const Msg& m);
  // Hands over what arrived for |frame| before it existed here.
  void DeliverQueued(int browser, const std::u16string& frame);
  void ReleaseContext(BrowserImpl* browser, FrameImpl* frame);
  // Runs the timers that are due, each as a task of its own; returns the
  // milliseconds until the next one, or -1 when none is set.
  int RunDueTimers();
  void Shutdown();

  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    uint64_t order;  // timers due at the same time run as they were set
    CefRefPtr<PageEnvironment> page;
    int id;
  };

  MessagePump* pump_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  std::unique_ptr<ScriptEngine> engine_;
  std::map<int, CefRefPtr<BrowserImpl>> browsers_;
  // The page environment of each frame's current document.
  std::map<FrameImpl*, CefRefPtr<PageEnvironment>> pages_;
  // Messages for frames not yet bound, by browser and frame name.
  std::map<std::pair<int, std::u16string>, std::vector<HostToChildMessage>>
      unbound_;
  std::vector<Timer> timers_;
  uint64_t timer_order_ = 0;
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_RENDERER_H_
