// A browser process on the stand-in's browser-side API, with the test
// application as its renderer: prints one line per event it sees, for
// tests/compare_output.cmake to compare with expected.txt.
//   browser_api_host <renderer executable> <page.html>
#include <cstdio>
#include <string>

#include "include/base/cef_callback.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_shared_process_message_builder.h"
#include "include/cef_thread.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

std::string g_renderer;
// Set in main before any browser exists. It is used twice: as it stands for the first browser, and
// with ".missing" appended for the load that has to fail.
std::string g_page;

// The text goes through "%s" because a line can hold page text with a percent sign in it. The
// flush keeps the output complete up to the last event when stdout is a pipe and the process ends
// early.
void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Ui() {
  return CefCurrentlyOn(TID_UI) ? "ui" : "not-ui";
}

std::string FileUrl(const std::string& path) {
  return "file://" + std::string(path[0] == '/' ? "" : "/") + path;
}

// Declared ahead because DictText and ValueText call each other for nested values.
std::string ValueText(CefRefPtr<CefListValue> list, size_t i);

std::string DictText(CefRefPtr<CefDictionaryValue> dict) {
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  std::string text = "{";
  for (const CefString& key : keys) {
    // ValueText reads a value by its list index, so each dictionary value is put in a list of one
    // and printed from slot 0.
    CefRefPtr<CefListValue> one = CefListValue::Create();
    one->SetValue(0, dict->GetValue(key));
    // Before the first key the text is just the brace, size 1, so no space is added. Keys come in
    // the order GetKeys lists them: b then a gives "{b: true a: [1 'x']}".
    text += (text.size() > 1 ? " " : "") + key.ToString() + ": " +
            ValueText(one, 0);
  }
  return text + "}";
}

// Lists and dictionaries recurse, so the text shows the whole nesting, and an empty list gives
// "[]". The quotes around strings keep the string '7' apart from the integer 7.
std::string ValueText(CefRefPtr<CefListValue> list, size_t i) {
  switch (list->GetType(i)) {
    case VTYPE_LIST: {
      CefRefPtr<CefListValue> inner = list->GetList(i);
      std::string text = "[";
      for (size_t k = 0; k < inner->GetSize(); ++k)
        text += (k ? " " : "") + ValueText(inner, k);
      return text + "]";
    }
    case VTYPE_DICTIONARY:
      return DictText(list->GetDictionary(i));
    case VTYPE_BOOL:
      return list->GetBool(i) ? "true" : "false";
    case VTYPE_INT:
      return std::to_string(list->GetInt(i));
    // std::to_string writes six decimals, so 2.5 prints as 2.500000.
    case VTYPE_DOUBLE:
      return std::to_string(list->GetDouble(i));
    case VTYPE_STRING:
      return "'" + list->GetString(i).ToString() + "'";
    default:
      return "other";
  }
}

// The values of |list|; the page's URL as the host's frame has it reads
// "<url>", so that the output does not depend on where the tree is.
std::string ListText(CefRefPtr<CefListValue> list, const CefString& url) {
  std::string text;
  for (size_t i = 0; i < list->GetSize(); ++i) {
    // The type is tested first, so that GetString is asked only of a string. Only top-level values
    // are compared: a URL inside a nested list or dictionary prints in full.
    const bool is_url =
        list->GetType(i) == VTYPE_STRING && list->GetString(i) == url;
    text += (i ? " " : "") + (is_url ? "<url>" : ValueText(list, i));
  }
  return text;
}

// 3,145,728 bytes. OnProcessMessageReceived compares the returned region with the same constant,
// so the two sizes must agree exactly.
constexpr size_t kSharedBytes = 3 << 20;

// Adds switches to each renderer's command line, as a host does to turn
// features of its sub-process on.
class App : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  // Prints before it appends, so the line shows the command line as it arrived. OnLoadEnd later
  // asks the renderer about both added switches.
  void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> command_line) override {
    Print("child launch on " + Ui() + " type " +
          command_line->GetSwitchValue("type").ToString() + " no-sandbox " +
          (command_line->HasSwitch("no-sandbox") ? "true" : "false"));
    command_line->AppendSwitch("pelk-async-calls");
    command_line->AppendSwitchWithValue("cefsim-probe", "1");
  }

 private:
  IMPLEMENT_REFCOUNTING(App);
};

// One object serves two browsers: the page, then a file that is missing. The first goes from load
// end through the messages to "echoSent" and its close; the second goes from load error to its
// close. The count of closes spans both, which is how the second one knows to end the run.
class Client : public CefClient,
               public CefDisplayHandler,
               public CefJSDialogHandler,
               public CefLifeSpanHandler,
               public CefLoadHandler {
 public:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    Print("after-created " + std::to_string(browser->GetIdentifier()) + " " +
          Ui());
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    Print("before-close " + std::to_string(browser->GetIdentifier()));
    // The first close makes this 1 and returns, because the missing page still has to run. The
    // second makes it 2 and goes on to end the message loop.
    if (++closed_ < 2)
      return;
    // A delayed task runs after a later immediate one; only the UI thread
    // takes tasks.
    CefPostDelayedTask(TID_UI, base::BindOnce([] {
                         Print("delayed task, then quit");
                         CefQuitMessageLoop();
                       }),
                       30);
    CefTaskRunner::GetForThread(TID_UI)->PostTask(
        CefCreateClosureTask(base::BindOnce([] {
          Print("task on " + Ui() + ", runner belongs here " +
                (CefTaskRunner::GetForCurrentThread()->BelongsToThread(TID_UI)
                     ? "true"
                     : "false"));
        })));
    // Printed ahead of the output of both tasks above: they need the UI thread, which is still
    // inside this handler.
    Print(std::string("post to IO ") +
          (CefPostTask(TID_IO, base::BindOnce([] {})) ? "true" : "false"));
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool is_loading,
                            bool can_go_back,
                            bool can_go_forward) override {
    Print(std::string("loading ") + (is_loading ? "true" : "false"));
  }
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode error_code,
                   const CefString& error_text,
                   const CefString& failed_url) override {
    Print("load-error " + std::to_string(error_code));
    // For the missing page this close leads to the second OnBeforeClose, and so to the end of the
    // run.
    browser->GetHost()->CloseBrowser(false);
  }
  // Compares the identifiers of the given frame, the main frame and the frame found by the empty
  // name; the lookup by identifier is only tested for null. Then it sends four messages whose
  // order matters: Echo goes last, because the "echoSent" reply closes this browser.
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int http_status_code) override {
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    Print("load-end " + std::to_string(http_status_code) + " main " +
          (frame->IsMain() ? "true" : "false") + " same " +
          (main->GetIdentifier() == frame->GetIdentifier() &&
                   browser->GetFrame(CefString())->GetIdentifier() ==
                       frame->GetIdentifier() &&
                   browser->GetFrame(frame->GetIdentifier()) != nullptr
               ? "true"
               : "false") +
          " frames " + std::to_string(browser->GetFrameCount()) +
          " url-is-page " +
          (frame->GetURL().ToString().find("page.html") != std::string::npos
               ? "true"
               : "false"));
    // What OnBeforeChildProcessLaunch added, as the renderer sees it.
    CefRefPtr<CefProcessMessage> switches =
        CefProcessMessage::Create("CommandLine");
    switches->GetArgumentList()->SetString(0, "pelk-async-calls");
    switches->GetArgumentList()->SetString(1, "cefsim-probe");
    frame->SendProcessMessage(PID_RENDERER, switches);
    // Nested values there and back.
    CefRefPtr<CefProcessMessage> nested =
        CefProcessMessage::Create("EchoNested");
    CefRefPtr<CefListValue> inner = CefListValue::Create();
    inner->SetInt(0, 1);
    inner->SetString(1, "x");
    CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
    dict->SetBool("b", true);
    dict->SetList("a", inner);
    // Argument 0 nests a list in a dictionary; argument 1 is the edge case of a list with nothing
    // in it.
    nested->GetArgumentList()->SetDictionary(0, dict);
    nested->GetArgumentList()->SetList(1, CefListValue::Create());
    frame->SendProcessMessage(PID_RENDERER, nested);
    // A shared-memory message there, and the renderer's copy back.
    CefRefPtr<CefSharedProcessMessageBuilder> builder =
        CefSharedProcessMessageBuilder::Create("SharedEcho", kSharedBytes);
    auto* bytes = static_cast<unsigned char*>(builder->Memory());
    // The period 251 does not divide a page size, so a shifted or repeated page shows up: byte
    // 4096 holds 4096 % 251 = 80, not 0. The check on the returned region uses the same formula,
    // so change both together.
    for (size_t i = 0; i < kSharedBytes; ++i)
      bytes[i] = static_cast<unsigned char>(i % 251);
    // Has to follow the fill: Build hands the region over to the message, and the builder's memory
    // must not be touched after it.
    CefRefPtr<CefProcessMessage> shared = builder->Build();
    frame->SendProcessMessage(PID_RENDERER, shared);
    Print(std::string("sent shared, message valid ") +
          (shared->IsValid() ? "true" : "false"));
    CefRefPtr<CefProcessMessage> echo = CefProcessMessage::Create("Echo");
    // This list belongs to the message, so values set on it travel with the message. They cover
    // each scalar type that ValueText prints.
    CefRefPtr<CefListValue> args = echo->GetArgumentList();
    args->SetInt(0, 7);
    args->SetString(1, "x");
    args->SetBool(2, true);
    args->SetDouble(3, 2.5);
    frame->SendProcessMessage(PID_RENDERER, echo);
    // Asked after the send, to show what sending does to the caller's message object.
    Print(std::string("sent, message valid ") +
          (echo->IsValid() ? "true" : "false"));
  }
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        cef_log_severity_t level,
                        const CefString& message,
                        const CefString& source,
                        int line) override {
    Print("console " + std::to_string(level) + " " + message.ToString());
    // False lets the message go on to the default console output as well.
    return false;
  }
  bool OnJSDialog(CefRefPtr<CefBrowser> browser,
                  const CefString& origin_url,
                  JSDialogType dialog_type,
                  const CefString& message_text,
                  const CefString& default_prompt_text,
                  CefRefPtr<CefJSDialogCallback> callback,
                  bool& suppress_message) override {
    Print("dialog " + std::to_string(dialog_type) + " '" +
          message_text.ToString() + "' '" + default_prompt_text.ToString() +
          "' " + Ui());
    // False leaves every other dialog to the default handling, and |callback| goes unused.
    if (message_text != CefString("question"))
      return false;
    // Kept and answered later, from another thread, while the UI thread
    // goes on with other work.
    CefPostTask(TID_UI,
                base::BindOnce(
                    [](CefRefPtr<CefThread> thread,
                       CefRefPtr<CefJSDialogCallback> callback) {
                      // Printed before the answer is posted to the other thread, so this line
                      // precedes "answered on not-ui" in every run, although two threads print.
                      Print("ui task while the renderer waits");
                      thread->GetTaskRunner()->PostTask(
                          CefCreateClosureTask(base::BindOnce(
                              [](CefRefPtr<CefJSDialogCallback> callback) {
                                Print("answered on " + Ui());
                                callback->Continue(true, "forty-two");
                                // A second answer to a dialog that already has one.
                                callback->Continue(true, "again");
                              },
                              callback)));
                    },
                    thread_, callback));
    // True promises an answer through |callback|; the bound tasks hold references to it and to the
    // thread until they have run.
    return true;
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    // Tested first because a message with a shared region has no argument list, and ListText below
    // needs one.
    if (CefRefPtr<CefSharedMemoryRegion> region =
            message->GetSharedMemoryRegion()) {
      // The bytes the renderer copied from the region this host sent.
      bool intact = region->IsValid() && region->Size() == kSharedBytes;
      const auto* bytes = static_cast<const unsigned char*>(region->Memory());
      // A wrong size leaves |intact| false, so no byte is read; otherwise the loop stops at the
      // first difference.
      for (size_t i = 0; intact && i < region->Size(); ++i)
        intact = bytes[i] == static_cast<unsigned char>(i % 251);
      Print("message " + message->GetName().ToString() + " shared " +
            std::to_string(region->Size()) + " bytes intact " +
            (intact ? "true" : "false") + " arguments " +
            (message->GetArgumentList() ? "some" : "none") + " read-only " +
            (message->IsReadOnly() ? "true" : "false"));
      return true;
    }
    Print("message " + message->GetName().ToString() + " [" +
          ListText(message->GetArgumentList(), frame->GetURL()) +
          "] read-only " + (message->IsReadOnly() ? "true" : "false"));
    // The reply that ends the first page. The new browser gets this same client, so its close is
    // counted together with the first.
    if (message->GetName() == CefString("echoSent")) {
      browser->GetHost()->CloseBrowser(false);
      // Then a page that is not there.
      CefBrowserHost::CreateBrowser(CefWindowInfo(), this,
                                    FileUrl(g_page + ".missing"),
                                    CefBrowserSettings(), nullptr, nullptr);
    }
    return true;
  }

  // Starts with the client and runs the dialog answers. Public because main has to stop it.
  CefRefPtr<CefThread> thread_ = CefThread::CreateThread("answers");

 private:
  int closed_ = 0;

  IMPLEMENT_REFCOUNTING(Client);
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: browser_api_host RENDERER PAGE\n");
    return 2;
  }
  g_renderer = argv[1];
  g_page = argv[2];
  CefMainArgs main_args(argc, argv);
  // Returns -1 at once in a browser process, which has no "type" switch; a value of 0 or more is
  // the exit code of a sub-process that has finished.
  const int code = CefExecuteProcess(main_args, nullptr, nullptr);
  if (code >= 0)
    return code;

  CefSettings settings;
  settings.no_sandbox = true;
  // The result is only printed: the run goes on to the second call, with the path filled in,
  // whatever this one returned.
  Print(std::string("initialize without subprocess path ") +
        (CefInitialize(main_args, settings, nullptr, nullptr) ? "true"
                                                              : "false"));
  CefString(&settings.browser_subprocess_path) = g_renderer;
  CefRefPtr<App> app = new App();
  Print(std::string("initialize ") +
        (CefInitialize(main_args, settings, app, nullptr) ? "true"
                                                          : "false"));
  Print("on " + Ui());
  CefRefPtr<Client> client = new Client();
  CefBrowserHost::CreateBrowser(CefWindowInfo(), client, FileUrl(g_page),
                                CefBrowserSettings(), nullptr, nullptr);
  // Blocks until the delayed task posted in OnBeforeClose quits the loop.
  CefRunMessageLoop();
  // Joins the thread on the same thread that created it. This and dropping the client come before
  // CefShutdown, which expects CEF objects to be released by then.
  client->thread_->Stop();
  client = nullptr;
  CefShutdown();
  Print("shut down");
  return 0;
}
