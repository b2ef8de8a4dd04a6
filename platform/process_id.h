// The id of this process, unique among the processes alive at one time.
#ifndef PELK_PLATFORM_PROCESS_ID_H_
#define PELK_PLATFORM_PROCESS_ID_H_

#include <cstdint>

uint32_t CurrentProcessId();

#endif  // PELK_PLATFORM_PROCESS_ID_H_
