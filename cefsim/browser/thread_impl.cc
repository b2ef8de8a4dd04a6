#include "cefsim/browser/thread_impl.h"

#include <condition_variable>

#include "cefsim/browser/task_runner_impl.h"

namespace cefsim {

ThreadImpl::ThreadImpl(bool stoppable)
    : queue_(new TaskQueue()), stoppable_(stoppable) {
  std::condition_variable started;
  bool has_id = false;
  CefRefPtr<TaskQueue> queue = queue_;
  thread_ = std::thread([this, queue, &started, &has_id] {
    queue->BindToCurrentThread();
    {
      // Notified under the lock: the constructor's locals end once it sees
      // |has_id|.
      std::lock_guard<std::mutex> lock(mutex_);
      id_ = cef_get_current_platform_thread_id();
      has_id = true;
      started.notify_all();
    }
    queue->RunUntilQuit();
    queue->Stop();
    queue->UnbindFromCurrentThread();
  });
  // The id is known from the start, as CEF's is.
  std::unique_lock<std::mutex> lock(mutex_);
  started.wait(lock, [&has_id] { return has_id; });
}

ThreadImpl::~ThreadImpl() {
  if (stoppable_)
    Join();
  if (thread_.joinable()) {
    // Not stoppable (CEF leaks it), or let go by one of its own tasks.
    if (stoppable_)
      queue_->QuitWhenIdle();
    thread_.detach();
  }
}

CefRefPtr<CefTaskRunner> ThreadImpl::GetTaskRunner() {
  return new TaskRunnerImpl(queue_, /*is_ui=*/false);
}

void ThreadImpl::Stop() {
  if (stoppable_)
    Join();
}

bool ThreadImpl::IsRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void ThreadImpl::Join() {
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
    return;
  // What is already posted runs first.
  queue_->QuitWhenIdle();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

}  // namespace cefsim

CefRefPtr<CefThread> CefThread::CreateThread(
    const CefString& display_name,
    cef_thread_priority_t priority,
    cef_message_loop_type_t message_loop_type,
    bool stoppable,
    cef_com_init_mode_t com_init_mode) {
  return new cefsim::ThreadImpl(stoppable);
}
