#include "state_wait.h"

namespace pelk_hostkit {

// A wait on an address wakes only threads of the same process.
bool WaitWhileStateIs(const uint8_t*, uint8_t, std::chrono::microseconds) {
  return false;
}

void WakeStateWaiters(const uint8_t*) {}

}  // namespace pelk_hostkit
