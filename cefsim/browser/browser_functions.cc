// CEF's global functions of the browser process that the stand-in has:
// start-up and shut-down, the UI thread's loop and tasks, and browsers.
#include "cefsim/browser/browser_process.h"
#include "cefsim/browser/task_runner_impl.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_task.h"

namespace {

// Connects CEF's global functions to the one BrowserProcess object and its UI task queue.
// CefInitialize must succeed first: before that, and again after CefShutdown, there is no process,
// so the loop calls do nothing and posting a task or creating a browser reports failure. Posted
// tasks wait in the queue until CefRunMessageLoop or CefDoMessageLoopWork runs them. Creating a
// browser launches its renderer on the UI thread, then starts the page.
cefsim::TaskQueue* UiQueue() {
  cefsim::BrowserProcess* process = cefsim::BrowserProcess::Get();
  return process ? process->ui() : nullptr;
}

// Only the UI thread is there; the others (IO, file, ...) are absent.
cefsim::TaskQueue* QueueOf(CefThreadId thread_id) {
  return thread_id == TID_UI ? UiQueue() : nullptr;
}

}  // namespace

// Fails if a process object already exists, the subprocess path is empty or
// multi_threaded_message_loop is set. The calling thread becomes the UI thread, since the queue is
// bound to it.
bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info) {
  return cefsim::BrowserProcess::Initialize(settings, application);
}

// Belongs on the thread that called CefInitialize, because the queue is unbound from the current
// thread. Open browsers are closed before the queue stops.
void CefShutdown() {
  cefsim::BrowserProcess::Shutdown();
}

void CefRunMessageLoop() {
  if (cefsim::TaskQueue* ui = UiQueue())
    ui->RunUntilQuit();
}

void CefQuitMessageLoop() {
  if (cefsim::TaskQueue* ui = UiQueue())
    ui->Quit();
}

void CefDoMessageLoopWork() {
  if (cefsim::TaskQueue* ui = UiQueue())
    ui->RunReady();
}

bool CefCurrentlyOn(CefThreadId thread_id) {
  cefsim::TaskQueue* queue = QueueOf(thread_id);
  return queue && queue->RunsOnCurrentThread();
}

bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task) {
  cefsim::TaskQueue* queue = QueueOf(thread_id);
  return queue && queue->Post(task, 0);
}

bool CefPostDelayedTask(CefThreadId thread_id,
                        CefRefPtr<CefTask> task,
                        int64_t delay_ms) {
  cefsim::TaskQueue* queue = QueueOf(thread_id);
  return queue && queue->Post(task, delay_ms);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId thread_id) {
  cefsim::TaskQueue* queue = QueueOf(thread_id);
  return queue ? new cefsim::TaskRunnerImpl(queue, /*is_ui=*/true) : nullptr;
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  cefsim::TaskQueue* queue = cefsim::TaskQueue::Current();
  if (!queue)
    return nullptr;
  return new cefsim::TaskRunnerImpl(queue, queue == UiQueue());
}

bool CefBrowserHost::CreateBrowser(
    const CefWindowInfo& window_info,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  cefsim::BrowserProcess* process = cefsim::BrowserProcess::Get();
  if (!process)
    return false;
  const std::string page = url.ToString();
  // CEF starts render processes from the UI thread.
  if (!process->ui()->RunsOnCurrentThread()) {
    // True here means the task was queued; the renderer launch comes later, so its outcome isn't
    // in the return value.
    return process->PostToUi([process, client, page] {
      if (CefRefPtr<cefsim::HostBrowser> browser =
              process->CreateBrowser(client))
        browser->Start(page);
    });
  }
  // Here the launch happens within the call, so its failure can be returned; just Start is
  // deferred.
  CefRefPtr<cefsim::HostBrowser> browser = process->CreateBrowser(client);
  if (!browser)
    return false;
  // As in CEF, the browser comes to the client later, on the UI thread.
  return process->PostToUi([browser, page] { browser->Start(page); });
}

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& window_info,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  cefsim::BrowserProcess* process = cefsim::BrowserProcess::Get();
  // Launch and Start both finish before this returns, which needs the UI thread; on another thread
  // the result is null.
  if (!process || !process->ui()->RunsOnCurrentThread())
    return nullptr;
  CefRefPtr<cefsim::HostBrowser> browser = process->CreateBrowser(client);
  if (browser)
    browser->Start(url.ToString());
  // The returned pointer takes its own reference before the local one is released.
  return browser.get();
}
