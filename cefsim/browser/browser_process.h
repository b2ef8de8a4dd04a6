// The stand-in's browser process: what CefInitialize set up, the UI thread's
// queue (the thread that called CefInitialize) and the open browsers.
#ifndef CEFSIM_BROWSER_BROWSER_PROCESS_H_
#define CEFSIM_BROWSER_BROWSER_PROCESS_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cefsim/browser/host_browser.h"
#include "cefsim/browser/task_queue.h"
#include "include/cef_app.h"

namespace cefsim {

class BrowserProcess {
 public:
  // Null before CefInitialize and after CefShutdown.
  static BrowserProcess* Get();
  // False (nothing set up) when already initialized, without a
  // browser_subprocess_path, or with a message loop on another thread.
  static bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
  static void Shutdown();

  TaskQueue* ui() const { return ui_.get(); }
  bool PostToUi(std::function<void()> function, int64_t delay_ms = 0);

  // On the UI thread: starts a renderer for a new browser; null when it
  // cannot be started.
  CefRefPtr<HostBrowser> CreateBrowser(CefRefPtr<CefClient> client);
  void Forget(int browser_id);

 private:
  BrowserProcess(const CefSettings& settings, CefRefPtr<CefApp> app);
  void CloseAll();
  // A renderer's command line after the program, once the host's
  // OnBeforeChildProcessLaunch has seen it.
  std::vector<std::string> RendererArguments();

  CefRefPtr<TaskQueue> ui_;
  CefRefPtr<CefApp> app_;
  std::string subprocess_path_;
  bool no_sandbox_;
  std::mutex mutex_;
  int next_browser_id_ = 1;
  std::map<int, CefRefPtr<HostBrowser>> browsers_;
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_BROWSER_PROCESS_H_
