// The second runtime library's API revision: another hash than the headers
// carry, so that a client's start-up check can be seen to refuse it. The
// first library reports the distribution's hash through CEF's own glue.
#include "include/cef_api_hash.h"
#include "include/cef_version.h"

#ifndef CEFSIM_OTHER_API_HASH
#error "CEFSIM_OTHER_API_HASH must be defined by the build"
#endif

CEF_EXPORT const char* cef_api_hash(int entry) {
  switch (entry) {
    case 0:
      return CEFSIM_OTHER_API_HASH;
    case 1:
      return CEF_API_HASH_UNIVERSAL;
    case 2:
      return CEF_COMMIT_HASH;
    default:
      return nullptr;
  }
}

CEF_EXPORT int cef_version_info(int entry) {
  const int parts[] = {CEF_VERSION_MAJOR,    CEF_VERSION_MINOR,
                       CEF_VERSION_PATCH,    CEF_COMMIT_NUMBER,
                       CHROME_VERSION_MAJOR, CHROME_VERSION_MINOR,
                       CHROME_VERSION_BUILD, CHROME_VERSION_PATCH};
  return entry >= 0 && entry < 8 ? parts[entry] : 0;
}
