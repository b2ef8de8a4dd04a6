// The API revision this runtime library was built for. The values come from
// the build, so that a second copy can report a different one.
#include "include/cef_api_hash.h"

#ifndef CEFSIM_API_HASH
#error "CEFSIM_API_HASH must be defined by the build"
#endif

const char* cef_api_hash(int entry) {
  switch (entry) {
    case 0:
      return CEFSIM_API_HASH;
    case 1:
      return CEF_API_HASH_UNIVERSAL;
    case 2:
      return "cefsim";
    default:
      return nullptr;
  }
}
