#include "app/parent_watch.h"

#include <new>

#include "platform/shared_memory.h"
#include "platform/thread.h"

namespace pelk {

bool ParentWatch::Start(ParentHandle parent) {
  // A failed start ends the process (kParentWatchFailedExitCode), so a
  // watch that no thread took is not worth reclaiming.
  ParentWatch* watch = new (std::nothrow) ParentWatch(parent);
  return watch && StartDetachedThread(Run, watch);
}

void ParentWatch::Run(void* watch) {
  WaitForProcessEnd(static_cast<const ParentWatch*>(watch)->parent_);
  // A result mapping that this process holds would outlive it by name.
  WithdrawCreatedSharedMemory();
  EndProcessNow();
}

}  // namespace pelk
