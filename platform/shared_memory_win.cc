#include "platform/shared_memory.h"

#include <windows.h>

bool OpenSharedMemory(const char* name, SharedMemory* memory) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!mapping)
    return false;
  memory->open = true;
  memory->handle = reinterpret_cast<intptr_t>(mapping);
  memory->created = false;
  return true;
}

bool CreateSharedMemory(const char* name, size_t size, SharedMemory* memory) {
  // The size goes in the low word alone.
  if (size > MAXDWORD)
    return false;
  HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                         static_cast<DWORD>(size), name);
  if (!mapping)
    return false;
  memory->open = true;
  memory->handle = reinterpret_cast<intptr_t>(mapping);
  memory->created = true;
  return true;
}

void* MapSharedMemory(const SharedMemory& memory, size_t size) {
  return MapViewOfFile(reinterpret_cast<HANDLE>(memory.handle),
                       FILE_MAP_ALL_ACCESS, 0, 0, size);
}

void UnmapSharedMemory(void* view, size_t) {
  UnmapViewOfFile(view);
}

void CloseSharedMemory(SharedMemory* memory) {
  if (!memory->open)
    return;
  CloseHandle(reinterpret_cast<HANDLE>(memory->handle));
  *memory = SharedMemory();
}
