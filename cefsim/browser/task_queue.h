// A thread's queue of CEF tasks, immediate and delayed, run by the thread
// that owns it: the UI thread of the browser process, or a CefThread.
#ifndef CEFSIM_BROWSER_TASK_QUEUE_H_
#define CEFSIM_BROWSER_TASK_QUEUE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "include/cef_task.h"

namespace cefsim {

class TaskQueue : public CefBaseRefCounted {
 public:
  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // The queue that the calling thread runs, or null.
  static TaskQueue* Current();

  // False once the queue has stopped (the task is let go).
  bool Post(CefRefPtr<CefTask> task, int64_t delay_ms);

  // Runs tasks in order of their due time (equal ones as posted) on the
  // calling thread until Quit.
  void RunUntilQuit();
  // Runs the tasks that are due now, then returns.
  void RunReady();
  // Ends RunUntilQuit once the running task (if any) returns.
  void Quit();
  // Ends RunUntilQuit once no task is due any more.
  void QuitWhenIdle();
  // No task is taken any more; those waiting are let go.
  void Stop();

  bool RunsOnCurrentThread() const { return Current() == this; }
  // Binds the queue to the calling thread, so that Current() finds it.
  void BindToCurrentThread();
  void UnbindFromCurrentThread();

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    Clock::time_point due;
    uint64_t order;
    CefRefPtr<CefTask> task;
  };
  // The next due task, waiting for it when |wait|; null when none (or when
  // quitting).
  CefRefPtr<CefTask> Take(bool wait);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;  // a heap on (due, order)
  uint64_t next_order_ = 0;
  bool quit_ = false;
  bool quit_when_idle_ = false;
  bool stopped_ = false;

  IMPLEMENT_REFCOUNTING(TaskQueue);
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_TASK_QUEUE_H_
