// Stand-in for CEF: the API revision that these headers describe.
#ifndef CEFSIM_INCLUDE_CEF_API_HASH_H_
#define CEFSIM_INCLUDE_CEF_API_HASH_H_

#include "include/internal/cef_export.h"

// CEF 118 (branch 5993).
#define CEF_API_HASH_PLATFORM "3a181fdfaa42d2214c77cd83f76886b0657b0b53"
#define CEF_API_HASH_UNIVERSAL "4acea2e5c7a3e281d9652802ae1d24b25eef299b"

extern "C" {
// The runtime library's hashes: 0 platform, 1 universal, 2 commit.
CEF_EXPORT const char* cef_api_hash(int entry);
}

#endif  // CEFSIM_INCLUDE_CEF_API_HASH_H_
