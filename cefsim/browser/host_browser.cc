/*
 * Drives one browser on the browser process's UI thread: loads its page, turns what the renderer
 * says into calls on the client's handlers, and takes the browser down. The renderer's messages
 * are read on the connection's own thread and posted to the UI thread, where Handle sorts them by
 * type. Start has to come first, since it begins the reading and creates the browser in the
 * renderer before a document is sent. Once DoClose has set closed_, late messages, answers and
 * sends are dropped.
 */
#include "cefsim/browser/host_browser.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include "cefsim/browser/browser_process.h"
#include "cefsim/browser/js_dialog_callback_impl.h"
#include "cefsim/browser/page_source.h"
#include "cefsim/channel/mojo_message_size.h"
#include "cefsim/runtime/values_impl.h"

namespace cefsim {
namespace {

// The main frame's identifier, as the renderer numbers its first frame.
constexpr int64_t kMainFrameId = 1;

// Chromium's net error codes used here.
constexpr int kErrFileNotFound = -6;
constexpr int kErrNotImplemented = -11;

// Any level besides these three, "log" for instance, comes out as INFO.
cef_log_severity_t ConsoleSeverity(const std::u16string& level) {
  if (level == u"warn")
    return LOGSEVERITY_WARNING;
  if (level == u"error")
    return LOGSEVERITY_ERROR;
  if (level == u"debug")
    return LOGSEVERITY_DEBUG;
  return LOGSEVERITY_INFO;
}

// The page's file, whole; nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  if (in.bad())
    return std::nullopt;
  // An empty file gives an empty string, not nullopt, so it loads as a page without script.
  return text;
}

}  // namespace

HostBrowser::HostBrowser(int id,
                         CefRefPtr<CefClient> client,
                         std::unique_ptr<RendererConnection> renderer)
    : id_(id), client_(client), renderer_(std::move(renderer)) {
  // The frame holds a counted reference back to this browser, which also keeps the count above
  // zero while the constructor runs. DoClose breaks the cycle through Detach.
  frame_ = new HostFrame(this, kMainFrameId);
}

bool HostBrowser::SendToRenderer(const HostToChildMessage& message) {
  return renderer_ && !closed_ && renderer_->Send(message);
}

void HostBrowser::Start(const std::string& url) {
  CefRefPtr<HostBrowser> self(this);
  BrowserProcess* process = BrowserProcess::Get();
  // Both callbacks run on the reading thread, so they only post. Each posted task holds its own
  // reference, which keeps the browser alive until the task has run.
  renderer_->StartReading(
      [self, process](ChildToHostMessage message) {
        process->PostToUi([self, message = std::move(message)] {
          self->Handle(message);
        });
      },
      [self, process] { process->PostToUi([self] { self->RendererGone(); }); });
  // Sent before OnAfterCreated, so that a message the client sends from inside that callback
  // follows it on the channel.
  SendToRenderer(CreateBrowserMsg{id_});
  if (client_) {
    if (CefRefPtr<CefLifeSpanHandler> life_span = client_->GetLifeSpanHandler())
      life_span->OnAfterCreated(this);
  }

  frame_->set_url(CefString(url).ToString16());
  loading_ = true;
  CefRefPtr<CefLoadHandler> load =
      client_ ? client_->GetLoadHandler() : nullptr;
  if (load) {
    load->OnLoadingStateChange(this, true, false, false);
    load->OnLoadStart(this, frame_, TT_EXPLICIT);
  }
  const std::optional<std::string> path = FilePathFromUrl(url);
  const std::optional<std::string> html =
      path ? ReadFile(*path) : std::nullopt;
  // Two failures meet here: a URL that is not a local file (no path, -11) and a file that could
  // not be read (-6). Either way nothing goes to the renderer, and the client gets OnLoadError
  // without OnLoadEnd.
  if (!html) {
    loading_ = false;
    if (load) {
      load->OnLoadError(this, frame_,
                        path ? static_cast<cef_errorcode_t>(kErrFileNotFound)
                             : static_cast<cef_errorcode_t>(kErrNotImplemented),
                        path ? "the page's file cannot be read"
                             : "the stand-in loads file:// pages only",
                        url);
      load->OnLoadingStateChange(this, false, false, false);
    }
    return;
  }
  LoadDocumentMsg document;
  document.browser = id_;
  // Read back from the frame, so the renderer gets the canonical form and not the caller's
  // spelling.
  document.url = frame_->GetURL().ToString16();
  document.script = CefString(DocumentScript(*html)).ToString16();
  SendToRenderer(document);
  has_document_ = true;
  // The pong comes once the document's script has run.
  load_ping_ = ++next_ping_;
  SendToRenderer(PingMsg{load_ping_});
}

// Clears loading_ before any handler runs, so IsLoading() agrees with what the client is being
// told. With |ok| false the load ended because the renderer went away: OnLoadEnd is left out, but
// the loading state is still reported.
void HostBrowser::LoadEnded(bool ok) {
  loading_ = false;
  CefRefPtr<CefLoadHandler> load =
      client_ ? client_->GetLoadHandler() : nullptr;
  if (!load)
    return;
  if (ok)
    load->OnLoadEnd(this, frame_, 200);
  load->OnLoadingStateChange(this, false, false, false);
}

void HostBrowser::Handle(const ChildToHostMessage& message) {
  // Tasks posted before the close can still run after it; by then there is no client to call.
  if (closed_ || !client_)
    return;
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, PongMsg>) {
          // Only the pong of the current load counts, and only while it is loading: after the
          // first load's ping 1, a pong 1 ends the load, and a second pong 1 would be ignored.
          if (m.sequence == load_ping_ && loading_)
            LoadEnded(true);
        } else if constexpr (std::is_same_v<T, FrameMessageMsg> ||
                             std::is_same_v<T, SharedFrameMessageMsg>) {
          CefRefPtr<ProcessMessageImpl> received =
              ProcessMessageImpl::Received(m);
          client_->OnProcessMessageReceived(this, frame_, PID_RENDERER,
                                            received.get());
        } else if constexpr (std::is_same_v<T, PromptMsg>) {
          const uint64_t dialog = ++last_dialog_;
          // Recorded before the handler is called, because the client may call Continue from
          // inside OnJSDialog. On the UI thread that answers at once, and AnswerDialog needs the
          // number to match. |suppress| changes nothing here, as an unhandled prompt is dismissed
          // either way.
          open_dialog_ = dialog;
          CefRefPtr<CefJSDialogHandler> handler = client_->GetJSDialogHandler();
          bool suppress = false;
          const bool handled =
              handler &&
              handler->OnJSDialog(this, m.origin_url, JSDIALOGTYPE_PROMPT,
                                  m.message, m.default_text,
                                  new JSDialogCallbackImpl(this, dialog),
                                  suppress);
          // No dialog of the stand-in's own: a prompt nobody takes is
          // dismissed.
          if (!handled)
            AnswerDialog(dialog, false, CefString());
        } else if constexpr (std::is_same_v<T, ConsoleMsg>) {
          if (CefRefPtr<CefDisplayHandler> display =
                  client_->GetDisplayHandler())
            display->OnConsoleMessage(this, ConsoleSeverity(m.level), m.text,
                                      frame_->GetURL(), 0);
        } else if constexpr (std::is_same_v<T, UncaughtErrorMsg>) {
          if (CefRefPtr<CefDisplayHandler> display =
                  client_->GetDisplayHandler())
            display->OnConsoleMessage(this, LOGSEVERITY_ERROR, m.message,
                                      frame_->GetURL(), 0);
        }
        // StartedMsg and HandledMsg are the stand-in's own bookkeeping.
      },
      message);
}

// The renderer ended on its own. Clearing open_dialog_ makes a late answer a no-op. closed_ stays
// false, so the client can still close the browser and get its OnBeforeClose.
void HostBrowser::RendererGone() {
  if (closed_)
    return;
  open_dialog_ = 0;
  if (loading_)
    LoadEnded(false);
  if (client_) {
    if (CefRefPtr<CefRequestHandler> request = client_->GetRequestHandler())
      request->OnRenderProcessTerminated(this, TS_ABNORMAL_TERMINATION);
  }
}

void HostBrowser::AnswerDialog(uint64_t dialog,
                               bool success,
                               const CefString& text) {
  // Numbers start at 1, so 0 never names a dialog. If dialog 1 was answered and dialog 2 is now
  // open, a late Continue for 1 stops here and cannot answer 2.
  if (closed_ || dialog == 0 || dialog != open_dialog_)
    return;
  // Cleared before the reply goes out, so a second answer to the same dialog finds none open.
  open_dialog_ = 0;
  PromptReplyMsg reply;
  reply.answered = success;
  if (success)
    reply.text = text.ToString16();
  // Mojo's CHECK in the sending process, as for any message.
  if (ExceedsMojoLimit(PromptAnswerBytes(reply.text.size())))
    std::abort();
  SendToRenderer(reply);
}

CefRefPtr<CefFrame> HostBrowser::GetMainFrame() {
  return closed_ ? nullptr : frame_.get();
}

CefRefPtr<CefFrame> HostBrowser::GetFrame(int64_t identifier) {
  return identifier == kMainFrameId ? GetMainFrame() : nullptr;
}

CefRefPtr<CefFrame> HostBrowser::GetFrame(const CefString& name) {
  // The empty name asks for the main frame, as in CEF.
  return name.empty() ? GetMainFrame() : nullptr;
}

void HostBrowser::GetFrameIdentifiers(std::vector<int64_t>& identifiers) {
  identifiers.clear();
  if (!closed_)
    identifiers.push_back(kMainFrameId);
}

void HostBrowser::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  // The main frame's name is the empty string, so an open browser lists one empty entry.
  if (!closed_)
    names.push_back(CefString());
}

void HostBrowser::CloseBrowser(bool /*force_close*/) {
  // However often closing is asked for, one DoClose is posted. Posting it lets a handler that
  // called CloseBrowser return before the browser is taken down.
  if (close_posted_ || closed_)
    return;
  BrowserProcess* process = BrowserProcess::Get();
  if (!process)
    return;
  close_posted_ = true;
  CefRefPtr<HostBrowser> self(this);
  process->PostToUi([self] { self->DoClose(); });
}

bool HostBrowser::TryCloseBrowser() {
  CloseBrowser(false);
  return false;  // closing goes on asynchronously
}

void HostBrowser::DoClose() {
  if (closed_)
    return;
  // A renderer inside a prompt is let go first, as an ended dialog would.
  if (open_dialog_)
    AnswerDialog(open_dialog_, false, CefString());
  // Set after the dialog's answer, since AnswerDialog and SendToRenderer both do nothing once it
  // is true.
  closed_ = true;
  if (renderer_)
    renderer_->Close();
  CefRefPtr<CefClient> client = client_;
  if (client) {
    if (CefRefPtr<CefLifeSpanHandler> life_span = client->GetLifeSpanHandler())
      life_span->OnBeforeClose(this);
  }
  // Let go only after OnBeforeClose, during which GetClient() still answers. A client that keeps
  // its browser would otherwise form a cycle with it.
  client_ = nullptr;
  frame_->Detach();
  if (BrowserProcess* process = BrowserProcess::Get())
    process->Forget(id_);
}

}  // namespace cefsim
