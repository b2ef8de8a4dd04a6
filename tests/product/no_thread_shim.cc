// Preloaded into the sub-process so that no thread can be created, as when
// the system has no resources for another.
#include <errno.h>
#include <pthread.h>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*,
                              void* (*)(void*), void*) {
  return EAGAIN;
}
