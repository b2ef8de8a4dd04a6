#include "app/parent_watch.h"

#include "platform/shared_memory.h"
#include "platform/thread.h"

namespace pelk {

bool ParentWatch::Start() {
  return StartDetachedThread(Run, this);
}

void ParentWatch::Run(void* watch) {
  WaitForProcessEnd(static_cast<const ParentWatch*>(watch)->parent_);
  // A result mapping that this process holds would outlive it by name.
  WithdrawCreatedSharedMemory();
  EndProcessNow();
}

}  // namespace pelk
