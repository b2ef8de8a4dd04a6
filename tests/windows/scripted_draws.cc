// Linked into the hand-off child in place of the product's own draw, so that
// a test knows the numbers in advance: PELK_TEST_DRAWS lists them in
// hexadecimal, comma-separated, the last one repeating; without it the
// system's source is used as in the product.
#include <windows.h>

#include <bcrypt.h>

#include <cstdlib>

#include "platform/random.h"

namespace pelk {

namespace {

char draws[256];
const char* next_draw = nullptr;

}  // namespace

bool DrawRandomNumber(uint32_t* number) {
  if (!next_draw) {
    const DWORD length =
        GetEnvironmentVariableA("PELK_TEST_DRAWS", draws, sizeof(draws));
    next_draw = length > 0 && length < sizeof(draws) ? draws : "";
  }
  if (*next_draw == '\0') {
    return BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(number),
                           sizeof(*number),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
  }
  char* end = nullptr;
  *number = static_cast<uint32_t>(std::strtoul(next_draw, &end, 16));
  if (*end == ',')
    next_draw = end + 1;
  return true;
}

}  // namespace pelk
