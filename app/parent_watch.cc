#include "app/parent_watch.h"

#include <thread>

void ParentWatch(ParentHandle parent) {
  WaitForProcessEnd(parent);
  EndProcessNow();
}

bool StartParentWatch(ParentHandle parent) {
  std::thread(ParentWatch, parent).detach();
  return true;
}
