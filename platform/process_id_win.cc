/*
 * Reads this process's id from the Windows API.
 */
#include "platform/process_id.h"

#include <windows.h>

uint32_t CurrentProcessId() {
  return static_cast<uint32_t>(GetCurrentProcessId());
}
