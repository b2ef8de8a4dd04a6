#include "platform/shared_memory.h"

#include <windows.h>

#include <vector>

namespace pelk {

namespace {

// This process's user, the owner that a ResultBlock is given by name, so
// that the host can check whose mapping it opens (Wine gives a mapping made
// with default security no owner at all). Empty when the token cannot be
// read.
std::vector<unsigned char> ProcessUser() {
  std::vector<unsigned char> buffer;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return buffer;
  DWORD size = 0;
  GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  if (size == 0 ||
      !GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size))
    buffer.clear();
  CloseHandle(token);
  return buffer;
}

}  // namespace

SharedMemory SharedMemory::OpenByName(const char* name) {
  SharedMemory memory;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!mapping)
    return memory;
  memory.open_ = true;
  memory.handle_ = reinterpret_cast<intptr_t>(mapping);
  return memory;
}

SharedMemory SharedMemory::CreateByName(const char* name, size_t size,
                                        CreateResult* result) {
  SharedMemory memory;
  // The size goes in the low word alone.
  if (size > MAXDWORD)
    return memory;
  // Default security (the token's default DACL), with the owner named.
  const std::vector<unsigned char> user = ProcessUser();
  SECURITY_DESCRIPTOR descriptor;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
  const bool owned =
      !user.empty() &&
      InitializeSecurityDescriptor(&descriptor,
                                   SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorOwner(
          &descriptor,
          reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, FALSE);
  HANDLE mapping = CreateFileMappingA(
      INVALID_HANDLE_VALUE, owned ? &attributes : nullptr, PAGE_READWRITE, 0,
      static_cast<DWORD>(size), name);
  if (!mapping)
    return memory;
  // The call hands back a mapping of that name that exists already; it is
  // someone else's, and the text must not go there.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    *result = CreateResult::kNameTaken;
    return memory;
  }
  memory.open_ = true;
  memory.handle_ = reinterpret_cast<intptr_t>(mapping);
  memory.created_ = true;
  *result = CreateResult::kCreated;
  return memory;
}

void* SharedMemory::MapView(size_t size) const {
  return MapViewOfFile(reinterpret_cast<HANDLE>(handle_), FILE_MAP_ALL_ACCESS,
                       0, 0, size);
}

void SharedMemory::ReleaseParts() {
  // A mapping ends with its last handle; its name goes with it.
  if (view_)
    UnmapViewOfFile(view_);
  if (open_)
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void WithdrawCreatedSharedMemory() {}

}  // namespace pelk
