#include "cefsim/runtime/prefault.h"

namespace cefsim {

// Windows has no call that commits and zeroes private pages ahead of use;
// they come as they are written.
void PrefaultForWrite(void* /* data */, size_t /* size */) {}

}  // namespace cefsim
