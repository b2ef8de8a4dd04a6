// CEF's task runner over one thread's TaskQueue.
#ifndef CEFSIM_BROWSER_TASK_RUNNER_IMPL_H_
#define CEFSIM_BROWSER_TASK_RUNNER_IMPL_H_

#include "cefsim/browser/task_queue.h"
#include "include/cef_task.h"

namespace cefsim {

// Hands tasks to one TaskQueue and tells which thread that queue belongs to. Posting gives false
// for a null task or a stopped queue. BelongsToCurrentThread looks at the queue bound to the
// calling thread, while BelongsToThread knows only TID_UI and denies every other id. Runners
// sharing a queue are the same.
class TaskRunnerImpl : public CefTaskRunner {
 public:
  // |is_ui|: the queue is the browser process's UI thread.
  TaskRunnerImpl(CefRefPtr<TaskQueue> queue, bool is_ui)
      : queue_(queue), is_ui_(is_ui) {}

  bool IsSame(CefRefPtr<CefTaskRunner> that) override;
  bool BelongsToCurrentThread() override {
    return queue_->RunsOnCurrentThread();
  }
  bool BelongsToThread(CefThreadId thread_id) override {
    return is_ui_ && thread_id == TID_UI;
  }
  bool PostTask(CefRefPtr<CefTask> task) override {
    return queue_->Post(task, 0);
  }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64_t delay_ms) override {
    return queue_->Post(task, delay_ms);
  }

  TaskQueue* queue() const { return queue_.get(); }

 private:
  CefRefPtr<TaskQueue> queue_;
  bool is_ui_;

  IMPLEMENT_REFCOUNTING(TaskRunnerImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_TASK_RUNNER_IMPL_H_
