#include "app/parent_watch.h"

#include <system_error>
#include <thread>

void ParentWatch(ParentHandle parent) {
  WaitForProcessEnd(parent);
  EndProcessNow();
}

bool StartParentWatch(ParentHandle parent) {
  // std::thread reports a lack of resources only by throwing.
  try {
    std::thread(ParentWatch, parent).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}
