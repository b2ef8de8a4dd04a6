// CefThread: a thread of its own running a TaskQueue until stopped.
#ifndef CEFSIM_BROWSER_THREAD_IMPL_H_
#define CEFSIM_BROWSER_THREAD_IMPL_H_

#include <mutex>
#include <thread>

#include "cefsim/browser/task_queue.h"
#include "include/cef_thread.h"

namespace cefsim {

class ThreadImpl : public CefThread {
 public:
  explicit ThreadImpl(bool stoppable);
  ~ThreadImpl() override;

  CefRefPtr<CefTaskRunner> GetTaskRunner() override;
  cef_platform_thread_id_t GetPlatformThreadId() override { return id_; }
  // Runs the tasks already due, then ends the thread. Not from the thread
  // itself.
  void Stop() override;
  bool IsRunning() override;

 private:
  void Join();

  CefRefPtr<TaskQueue> queue_;
  std::thread thread_;
  cef_platform_thread_id_t id_ = kInvalidPlatformThreadId;
  bool stoppable_;
  std::mutex mutex_;
  bool running_ = true;

  IMPLEMENT_REFCOUNTING(ThreadImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_THREAD_IMPL_H_
