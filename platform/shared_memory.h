// Named shared memory: the host's mappings, opened by name, and mappings that
// this process creates for the host to open.
#ifndef PELK_PLATFORM_SHARED_MEMORY_H_
#define PELK_PLATFORM_SHARED_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <string>

// An open named mapping. |created| is set when this process made it with
// CreateSharedMemory, which also keeps its name so that it can be withdrawn
// when the handle is closed.
struct SharedMemory {
  bool open = false;
  intptr_t handle = 0;
  bool created = false;
  std::string name;
};

// Opens the existing mapping |name| for reading and writing. False when no
// mapping has that name or it cannot be opened.
bool OpenSharedMemory(const char* name, SharedMemory* memory);

// Creates the mapping |name| of |size| bytes, readable and writable; when a
// mapping of that name exists already, opens that one as it is. False when
// neither is possible.
bool CreateSharedMemory(const char* name, size_t size, SharedMemory* memory);

// Maps the first |size| bytes of |memory| for reading and writing. Null when
// that is not possible, a mapping smaller than |size| included.
void* MapSharedMemory(const SharedMemory& memory, size_t size);

// Releases a view made by MapSharedMemory with the same |size|.
void UnmapSharedMemory(void* view, size_t size);

// Closes the handle. A mapping ends when its last holder has let go of it.
void CloseSharedMemory(SharedMemory* memory);

#endif  // PELK_PLATFORM_SHARED_MEMORY_H_
