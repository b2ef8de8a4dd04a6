// Large buffers that libcef is about to fill are faulted in with one call
// rather than a fault a page, which on these machines costs more than the
// copy into them.
#ifndef CEFSIM_RUNTIME_PREFAULT_H_
#define CEFSIM_RUNTIME_PREFAULT_H_

#include <cstddef>

namespace cefsim {

// Best effort, for buffers of a megabyte or more; smaller ones are left
// alone.
void PrefaultForWrite(void* data, size_t size);

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_PREFAULT_H_
