#include "platform/fault_guard.h"

namespace pelk {

// A section never shrinks while a view of it exists, so there is nothing to
// guard against.
void KeepFaultGuardInFront() {}

bool RunWithFaultGuard(void (*body)(void* argument), void* argument,
                       const MemoryRange*, size_t) {
  body(argument);
  return true;
}

}  // namespace pelk
