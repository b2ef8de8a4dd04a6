#include "cefsim/browser/task_runner_impl.h"

namespace cefsim {

bool TaskRunnerImpl::IsSame(CefRefPtr<CefTaskRunner> that) {
  // Every task runner in this library is one of these.
  auto* other = static_cast<TaskRunnerImpl*>(that.get());
  return other && other->queue_.get() == queue_.get();
}

}  // namespace cefsim
