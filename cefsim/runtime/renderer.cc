#include "cefsim/runtime/renderer.h"

#include <cstdlib>
#include <type_traits>

#include "cefsim/channel/mojo_message_size.h"
#include "cefsim/runtime/context_handle.h"
#include "cefsim/runtime/dialog_message.h"
#include "cefsim/runtime/script_forbidden_scope.h"
#include "cefsim/runtime/values_impl.h"

namespace cefsim {

Renderer::Renderer(MessagePump* pump,
                   CefRefPtr<CefRenderProcessHandler> handler)
    : pump_(pump), handler_(handler), engine_(CreateScriptEngine(this)) {}

Renderer::~Renderer() { Shutdown(); }

int Renderer::Run() {
  if (handler_)
    handler_->OnWebKitInitialized();
  for (;;) {
    // Timers run between host messages, as tasks of the renderer's loop.
    const int wait_ms = RunDueTimers();
    if (wait_ms >= 0 && !pump_->WaitForNext(wait_ms))
      continue;
    std::optional<HostToChildMessage> m = pump_->Next();
    if (!m) {
      MessagePump::DelayBeforeChannelExit();
      return MessagePump::kChannelFailureExitCode;
    }
    if (auto* exit = std::get_if<ExitMsg>(&*m))
      return exit->code;
    std::visit(
        [this](const auto& msg) {
          using T = std::decay_t<decltype(msg)>;
          if constexpr (std::is_same_v<T, PingMsg>) {
            pump_->Send(PongMsg{msg.sequence});
          } else if constexpr (std::is_same_v<T, CreateBrowserMsg> ||
                               std::is_same_v<T, LoadDocumentMsg> ||
                               std::is_same_v<T, ProcessMessageMsg> ||
                               std::is_same_v<T, SharedProcessMessageMsg>) {
            Handle(msg);
          }
          // A prompt reply that nobody waits for is dropped.
        },
        *m);
    if (engine_)
      engine_->RunMicrotasks();
  }
}

void Renderer::Handle(const CreateBrowserMsg& m) {
  if (browsers_.count(m.browser))
    return;
  CefRefPtr<BrowserImpl> browser = new BrowserImpl(m.browser, this);
  browsers_[m.browser] = browser;
  if (handler_)
    handler_->OnBrowserCreated(browser, CefDictionaryValue::Create());
}

void Renderer::ReleaseContext(BrowserImpl* browser, FrameImpl* frame) {
  CefRefPtr<CefV8Context> context = frame->context();
  if (!context)
    return;
  if (handler_) {
    // As in Blink, the callback runs where no script may run.
    ScriptForbiddenScope forbidden;
    handler_->OnContextReleased(browser, frame, ContextHandle::New(context));
  }
  auto page = pages_.find(frame);
  if (page != pages_.end()) {
    page->second->Invalidate();
    pages_.erase(page);
  }
  frame->set_context(nullptr);
  if (engine_)
    engine_->InvalidateContext(context);
}

void Renderer::Handle(const LoadDocumentMsg& m) {
  auto it = browsers_.find(m.browser);
  if (it == browsers_.end())
    return;
  CefRefPtr<BrowserImpl> browser = it->second;
  bool created = false;
  CefRefPtr<FrameImpl> frame =
      browser->FindOrAddFrame(m.frame, m.parent, &created);
  ReleaseContext(browser.get(), frame.get());
  // A document from or to another process: a new frame here.
  if (!created && frame->remote() != m.remote) {
    pages_.erase(frame.get());
    frame = browser->ReplaceFrame(frame);
  }
  frame->set_url(m.url);
  frame->set_remote(m.remote);
  CefRefPtr<CefV8Context> context =
      m.remote || !engine_ ? nullptr : engine_->CreateContext(browser, frame);
  if (!context) {
    DeliverQueued(m.browser, m.frame);
    return;
  }
  frame->set_context(context);
  // The callback runs entered, in a microtask scope of its own: what it
  // queues runs at its Exit, before the document's first script.
  context->Enter();
  if (CefRefPtr<PageEnvironment> page = PageEnvironment::Install(
          context, m.browser, m.frame, frame->GetURL().ToString16(), this))
    pages_[frame.get()] = page;
  if (handler_)
    handler_->OnContextCreated(browser, frame, ContextHandle::New(context));
  context->Exit();
  std::optional<std::u16string> error =
      engine_->RunDocumentScript(context, m.script, m.url);
  if (error)
    pump_->Send(UncaughtErrorMsg{m.browser, m.frame, *error});
  DeliverQueued(m.browser, m.frame);
}

void Renderer::DeliverQueued(int browser, const std::u16string& frame) {
  auto queued = unbound_.find({browser, frame});
  if (queued == unbound_.end())
    return;
  std::vector<HostToChildMessage> messages = std::move(queued->second);
  unbound_.erase(queued);
  for (const HostToChildMessage& m : messages) {
    if (const auto* list = std::get_if<ProcessMessageMsg>(&m))
      Handle(*list);
    else if (const auto* shared = std::get_if<SharedProcessMessageMsg>(&m))
      Handle(*shared);
  }
}

void Renderer::Handle(const ProcessMessageMsg& m) { Deliver(m); }
void Renderer::Handle(const SharedProcessMessageMsg& m) { Deliver(m); }

template <class Msg>
void Renderer::Deliver(const Msg& m) {
  auto it = browsers_.find(m.browser);
  CefRefPtr<FrameImpl> frame =
      it == browsers_.end() ? nullptr : it->second->FindFrame(m.frame);
  // As the browser side queues what it sends to a frame that is not yet
  // bound in its renderer: delivered once the frame is there.
  if (!frame) {
    unbound_[{m.browser, m.frame}].push_back(m);
    return;
  }
  HandledMsg reply{m.browser, m.frame, m.name, false};
  // A frame whose document lives in another process gets no messages here.
  if (frame && !frame->remote() && handler_) {
    CefRefPtr<ProcessMessageImpl> message = ProcessMessageImpl::Received(m);
    reply.result = handler_->OnProcessMessageReceived(it->second, frame,
                                                      PID_BROWSER, message);
  }
  pump_->Send(reply);
}

std::optional<std::u16string> Renderer::RunPrompt(
    BrowserImpl* browser,
    FrameImpl* frame,
    const WireText& message,
    const WireText& default_text) {
  const WireTextPrefix cut = TruncateDialogMessage(message);
  const std::u16string origin_url =
      frame ? frame->GetURL().ToString16() : std::u16string();
  // Mojo's CHECK in the renderer: the page's prompt kills its process.
  if (ExceedsMojoLimit(PromptRequestBytes(origin_url.size(), cut.length(),
                                          default_text.length())))
    std::abort();
  // Read straight into the channel: a prompt's default text can be
  // hundreds of megabytes.
  pump_->Send(EncodePrompt(browser ? browser->GetIdentifier() : 0,
                           frame ? frame->name() : std::u16string(),
                           origin_url, cut, default_text));
  std::optional<PromptReplyMsg> reply = pump_->WaitForPromptReply();
  if (!reply) {
    // Deep inside script with the host gone: there is no way back out that
    // would not run more of the page.
    MessagePump::DelayBeforeChannelExit();
    std::_Exit(MessagePump::kChannelFailureExitCode);
  }
  if (!reply->answered)
    return std::nullopt;
  return reply->text;
}

void Renderer::ReportException(BrowserImpl* browser,
                               FrameImpl* frame,
                               const std::u16string& message) {
  if (!browser || !frame)
    return;
  pump_->Send(
      UncaughtErrorMsg{browser->GetIdentifier(), frame->name(), message});
}

void Renderer::SendToHost(const ChildToHostMessage& message) {
  pump_->Send(message);
}

void Renderer::ScheduleTimer(CefRefPtr<PageEnvironment> page,
                             int id,
                             double delay_ms) {
  // Beyond a day a timer would not fire within any run here.
  if (!(delay_ms >= 0))
    delay_ms = 0;
  if (delay_ms > 86400000.0)
    delay_ms = 86400000.0;
  const auto due = Clock::now() + std::chrono::microseconds(
                                      static_cast<int64_t>(delay_ms * 1000));
  timers_.push_back(Timer{due, timer_order_++, page, id});
}

void Renderer::ConsoleOutput(PageEnvironment* page,
                             const std::u16string& level,
                             const std::u16string& text) {
  pump_->Send(ConsoleMsg{page->browser(), page->frame(), level, text});
}

void Renderer::UncaughtError(PageEnvironment* page,
                             const std::u16string& message) {
  pump_->Send(UncaughtErrorMsg{page->browser(), page->frame(), message});
}

int Renderer::RunDueTimers() {
  // Only timers set before this round run in it, so that a callback that
  // sets a new one at 0 ms cannot keep host messages waiting.
  const uint64_t round_end = timer_order_;
  for (;;) {
    if (timers_.empty())
      return -1;
    auto next = timers_.begin();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->due < next->due ||
          (it->due == next->due && it->order < next->order))
        next = it;
    }
    const auto now = Clock::now();
    if (next->order >= round_end)
      return 0;
    if (next->due > now) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          next->due - now).count() + 1;
      return static_cast<int>(ms);
    }
    Timer timer = std::move(*next);
    timers_.erase(next);
    timer.page->FireTimer(timer.id);
    if (engine_)
      engine_->RunMicrotasks();
  }
}

void Renderer::Shutdown() {
  timers_.clear();
  for (auto& [frame, page] : pages_)
    page->Invalidate();
  pages_.clear();
  for (auto& [id, browser] : browsers_) {
    // Every frame, not only those that CEF's lists show.
    for (const auto& frame : browser->frames()) {
      if (frame->context() && engine_)
        engine_->InvalidateContext(frame->context());
    }
    browser->Close();
  }
  browsers_.clear();
  engine_.reset();
}

}  // namespace cefsim
