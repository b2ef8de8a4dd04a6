// A task for CefPostTask / CefPostDelayedTask that runs a std::function:
// how the example hands the kit's callbacks and its own delayed replies to
// CEF's UI thread.
#ifndef PELK_HOST_INTEGRATION_UI_TASK_H_
#define PELK_HOST_INTEGRATION_UI_TASK_H_

#include <functional>
#include <utility>

#include "include/cef_task.h"

class UiTask : public CefTask {
 public:
  explicit UiTask(std::function<void()> task) : task_(std::move(task)) {}

  void Execute() override { task_(); }

 private:
  std::function<void()> task_;

  IMPLEMENT_REFCOUNTING(UiTask);
};

#endif  // PELK_HOST_INTEGRATION_UI_TASK_H_
