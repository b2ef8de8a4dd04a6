// Preloaded so that the numbers a process draws are known in advance:
// PELK_TEST_DRAWS lists them in hexadecimal, comma-separated; each 4-byte
// getrandom takes the next one, and the last repeats once they run out.
// Other requests and an unset list get real random bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* next_draw = nullptr;

}  // namespace

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  const char* list = getenv("PELK_TEST_DRAWS");
  if (!list || length != sizeof(uint32_t))
    return syscall(SYS_getrandom, buffer, length, flags);
  if (!next_draw)
    next_draw = list;
  char* end = nullptr;
  const uint32_t number =
      static_cast<uint32_t>(strtoul(next_draw, &end, 16));
  if (*end == ',')
    next_draw = end + 1;
  memcpy(buffer, &number, sizeof(number));
  return sizeof(number);
}
