// Numbers that other processes cannot predict, from the system's
// cryptographic source. (The kit builds and installs on its own, so it has
// its own small source rather than the sub-process's.)
#ifndef PELK_HOSTKIT_SRC_RANDOM_H_
#define PELK_HOSTKIT_SRC_RANDOM_H_

#include <cstdint>

namespace pelk_hostkit {

// False when the source cannot be read.
bool DrawRandomNumber(uint32_t* number);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_SRC_RANDOM_H_
