// A CefTask that runs a function: how the browser side hands work to a
// thread's queue.
#ifndef CEFSIM_BROWSER_FUNCTION_TASK_H_
#define CEFSIM_BROWSER_FUNCTION_TASK_H_

#include <functional>
#include <utility>

#include "include/cef_task.h"

namespace cefsim {

class FunctionTask : public CefTask {
 public:
  explicit FunctionTask(std::function<void()> function)
      : function_(std::move(function)) {}

  void Execute() override { function_(); }

 private:
  std::function<void()> function_;

  IMPLEMENT_REFCOUNTING(FunctionTask);
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_FUNCTION_TASK_H_
