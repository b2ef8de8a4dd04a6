#include "cefsim/runtime/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace cefsim {

void PrefaultForWrite(void* data, size_t size) {
#if defined(MADV_POPULATE_WRITE)
  constexpr size_t kWorthIt = 1 << 20;
  if (size < kWorthIt)
    return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin =
      (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  // A kernel without it refuses, and the pages come as they are written.
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace cefsim
