#include "shared_memory.h"

#include <windows.h>

namespace pelk_hostkit {

namespace {

std::string LastError(const char* what, const std::string& name) {
  return std::string(what) + " '" + name + "': error " +
         std::to_string(GetLastError());
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name,
                                                   size_t size,
                                                   std::string* error) {
  if (size == 0 || size > 0xFFFFFFFFu) {
    *error = "cannot create mapping '" + name + "' of " +
             std::to_string(size) + " bytes";
    return nullptr;
  }
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                      PAGE_READWRITE, 0,
                                      static_cast<DWORD>(size), name.c_str());
  if (!mapping) {
    *error = LastError("cannot create mapping", name);
    return nullptr;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    *error = "mapping '" + name + "' exists already";
    return nullptr;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (!view) {
    *error = LastError("cannot map mapping", name);
    CloseHandle(mapping);
    return nullptr;
  }
  std::unique_ptr<SharedMemory> memory(new SharedMemory());
  memory->name_ = name;
  memory->data_ = static_cast<uint8_t*>(view);
  memory->size_ = size;
  memory->created_ = true;
  memory->handle_ = reinterpret_cast<intptr_t>(mapping);
  return memory;
}

std::unique_ptr<SharedMemory> SharedMemory::OpenForReading(
    const std::string& name, std::string* error) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
  if (!mapping) {
    *error = LastError("cannot open mapping", name);
    return nullptr;
  }
  std::unique_ptr<SharedMemory> memory(new SharedMemory());
  memory->name_ = name;
  memory->handle_ = reinterpret_cast<intptr_t>(mapping);
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    *error = LastError("cannot map mapping", name);
    return nullptr;  // the destructor closes the handle
  }
  memory->data_ = static_cast<uint8_t*>(view);
  // A section's exact size is not public; the view's region, in whole
  // pages, bounds what can be read without a fault.
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(view, &info, sizeof info) == 0) {
    *error = LastError("cannot read the size of mapping", name);
    return nullptr;
  }
  memory->size_ = info.RegionSize;
  return memory;
}

void SharedMemory::RemoveName(const std::string&) {}

SharedMemory::~SharedMemory() {
  // The mapping ends with its last handle; a name needs no removal here.
  if (data_) UnmapViewOfFile(data_);
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

unsigned long SharedMemory::CurrentProcessId() {
  return GetCurrentProcessId();
}

}  // namespace pelk_hostkit
