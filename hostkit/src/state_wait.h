// Sleeping on a byte of memory shared with the renderer until it changes.
#ifndef PELK_HOSTKIT_SRC_STATE_WAIT_H_
#define PELK_HOSTKIT_SRC_STATE_WAIT_H_

#include <chrono>
#include <cstdint>

namespace pelk_hostkit {

// Sleeps while |*byte| reads |value|: until WakeStateWaiters on it from any
// process, or about |timeout|, whichever comes first (it may also return
// early). False, at once, where processes cannot wake each other at an
// address (Windows): the caller then yields or sleeps.
bool WaitWhileStateIs(const uint8_t* byte, uint8_t value,
                      std::chrono::microseconds timeout);
// Wakes whoever sleeps in WaitWhileStateIs on |byte|, after it changed.
void WakeStateWaiters(const uint8_t* byte);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_SRC_STATE_WAIT_H_
