/*
 * Draws the number from Windows' cryptographic generator.
 */
#include "platform/random.h"

#include <windows.h>

#include <bcrypt.h>

namespace pelk {

bool DrawRandomNumber(uint32_t* number) {
  // The flag requires a null algorithm handle; zero is success.
  return BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(number),
                         sizeof(*number),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace pelk
