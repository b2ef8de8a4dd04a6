/*
 * Keeps one thread's tasks in a heap under a mutex. Post adds a task from any thread and wakes a
 * waiting Take, through which the run loops get their tasks; they execute with the lock released,
 * so a task may post more. Quit holds until the next RunUntilQuit clears it, while Stop is final.
 */
#include "cefsim/browser/task_queue.h"

#include <algorithm>

namespace cefsim {
namespace {

thread_local TaskQueue* g_current = nullptr;

}  // namespace

TaskQueue* TaskQueue::Current() {
  return g_current;
}

void TaskQueue::BindToCurrentThread() {
  g_current = this;
}

void TaskQueue::UnbindFromCurrentThread() {
  if (g_current == this)
    g_current = nullptr;
}

bool TaskQueue::Post(CefRefPtr<CefTask> task, int64_t delay_ms) {
  if (!task)
    return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_)
      return false;
    const Entry entry{Clock::now() + std::chrono::milliseconds(
                                         std::max<int64_t>(delay_ms, 0)),
                      next_order_++, task};
    entries_.push_back(entry);
    // The comparison is reversed because the standard heap keeps its greatest entry in front: here
    // that is the earliest due, and among equal times the lowest order. Take must pop with the
    // same ordering.
    std::push_heap(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) {
                     return a.due != b.due ? a.due > b.due : a.order > b.order;
                   });
  }
  changed_.notify_all();
  return true;
}

CefRefPtr<CefTask> TaskQueue::Take(bool wait) {
  const auto later = [](const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  };
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (quit_ || stopped_)
      return nullptr;
    if (!entries_.empty() && entries_.front().due <= Clock::now()) {
      std::pop_heap(entries_.begin(), entries_.end(), later);
      CefRefPtr<CefTask> task = entries_.back().task;
      entries_.pop_back();
      return task;
    }
    // A delayed task that is not due yet does not keep an idle quit waiting; it stays queued.
    if (!wait || quit_when_idle_)
      return nullptr;
    // Either wait may end early, on a post or a quit, so the loop checks everything again: the new
    // task may be due before the one waited for.
    if (entries_.empty())
      changed_.wait(lock);
    else
      changed_.wait_until(lock, entries_.front().due);
  }
}

void TaskQueue::RunUntilQuit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
    quit_when_idle_ = false;
  }
  while (CefRefPtr<CefTask> task = Take(/*wait=*/true))
    task->Execute();
}

void TaskQueue::RunReady() {
  while (CefRefPtr<CefTask> task = Take(/*wait=*/false))
    task->Execute();
}

void TaskQueue::Quit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
}

void TaskQueue::QuitWhenIdle() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_when_idle_ = true;
  }
  changed_.notify_all();
}

void TaskQueue::Stop() {
  std::vector<Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    dropped.swap(entries_);
  }
  changed_.notify_all();
  // |dropped| lets its tasks go outside the lock: a task's destructor may
  // post.
}

}  // namespace cefsim
