#include "app/parent_watch.h"

#include "platform/shared_memory.h"
#include "platform/thread.h"

namespace pelk {

namespace {

// The watch starts once per process; the thread reads its handle from here.
ParentHandle watched_parent;

void RunParentWatch(void* parent) {
  ParentWatch(*static_cast<const ParentHandle*>(parent));
}

}  // namespace

void ParentWatch(ParentHandle parent) {
  WaitForProcessEnd(parent);
  // A result mapping that this process holds would outlive it by name.
  WithdrawCreatedSharedMemory();
  EndProcessNow();
}

bool StartParentWatch(ParentHandle parent) {
  watched_parent = parent;
  return StartDetachedThread(RunParentWatch, &watched_parent);
}

}  // namespace pelk
