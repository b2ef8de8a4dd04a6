#include "cefsim/browser/browser_process.h"

#include <atomic>
#include <utility>
#include <vector>

#include "cefsim/browser/function_task.h"
#include "cefsim/runtime/command_line_impl.h"

namespace cefsim {
namespace {

std::atomic<BrowserProcess*> g_process{nullptr};

}  // namespace

BrowserProcess* BrowserProcess::Get() {
  return g_process.load();
}

BrowserProcess::BrowserProcess(const CefSettings& settings,
                               CefRefPtr<CefApp> app)
    : ui_(new TaskQueue()),
      app_(app),
      subprocess_path_(CefString(&settings.browser_subprocess_path).ToString()),
      no_sandbox_(settings.no_sandbox != 0) {
  ui_->BindToCurrentThread();
}

bool BrowserProcess::Initialize(const CefSettings& settings,
                                CefRefPtr<CefApp> app) {
  if (g_process.load() || settings.browser_subprocess_path.length == 0 ||
      settings.multi_threaded_message_loop)
    return false;
  BrowserProcess* process = new BrowserProcess(settings, app);
  g_process.store(process);
  // As in CEF, the context is ready once the UI thread's loop runs.
  if (app) {
    if (CefRefPtr<CefBrowserProcessHandler> handler =
            app->GetBrowserProcessHandler()) {
      process->PostToUi([handler] { handler->OnContextInitialized(); });
    }
  }
  return true;
}

void BrowserProcess::Shutdown() {
  BrowserProcess* process = g_process.load();
  if (!process)
    return;
  process->CloseAll();
  process->ui_->Stop();
  process->ui_->UnbindFromCurrentThread();
  g_process.store(nullptr);
  delete process;
}

bool BrowserProcess::PostToUi(std::function<void()> function,
                              int64_t delay_ms) {
  return ui_->Post(new FunctionTask(std::move(function)), delay_ms);
}

std::vector<std::string> BrowserProcess::RendererArguments() {
  // What CEF puts on a renderer's command line that matters here:
  // "--type=renderer", and "--no-sandbox" when the host set no_sandbox.
  CefRefPtr<CommandLineImpl> command_line = new CommandLineImpl();
  std::vector<std::u16string> argv = {CefString(subprocess_path_).ToString16(),
                                      u"--type=renderer"};
  if (no_sandbox_)
    argv.push_back(u"--no-sandbox");
  command_line->InitFromArgvStrings(argv);
  // On the UI thread, as CEF 118 calls it for a render process; what the
  // host appends reaches the renderer.
  if (app_) {
    if (CefRefPtr<CefBrowserProcessHandler> handler =
            app_->GetBrowserProcessHandler())
      handler->OnBeforeChildProcessLaunch(command_line.get());
  }
  std::vector<std::string> arguments;
  for (const std::u16string& entry : command_line->EntriesAfterProgram())
    arguments.push_back(CefString(entry).ToString());
  return arguments;
}

CefRefPtr<HostBrowser> BrowserProcess::CreateBrowser(
    CefRefPtr<CefClient> client) {
  std::string error;
  std::unique_ptr<RendererConnection> renderer = RendererConnection::Launch(
      subprocess_path_, RendererArguments(), &error);
  if (!renderer)
    return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  const int id = next_browser_id_++;
  CefRefPtr<HostBrowser> browser =
      new HostBrowser(id, client, std::move(renderer));
  browsers_[id] = browser;
  return browser;
}

void BrowserProcess::Forget(int browser_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  browsers_.erase(browser_id);
}

void BrowserProcess::CloseAll() {
  std::vector<CefRefPtr<HostBrowser>> open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : browsers_)
      open.push_back(entry.second);
  }
  // A host should have closed them; their renderers end in any case.
  for (CefRefPtr<HostBrowser>& browser : open)
    browser->DoClose();
}

}  // namespace cefsim
