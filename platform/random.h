// Numbers that other processes cannot predict.
#ifndef PELK_PLATFORM_RANDOM_H_
#define PELK_PLATFORM_RANDOM_H_

#include <cstdint>

namespace pelk {

// A number drawn from the system's cryptographic source. False when that
// source cannot be read.
bool DrawRandomNumber(uint32_t* number);

}  // namespace pelk

#endif  // PELK_PLATFORM_RANDOM_H_
