#include "shared_memory.h"

#include <windows.h>

#include <aclapi.h>

#include <vector>

namespace pelk_hostkit {

namespace {

std::string LastError(const char* what, const std::string& name) {
  return std::string(what) + " '" + name + "': error " +
         std::to_string(GetLastError());
}

// One SID of this process's token: its user or the default owner of what it
// creates.
bool TokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind,
              std::vector<unsigned char>* buffer, PSID* sid) {
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  if (size == 0) return false;
  buffer->resize(size);
  if (!GetTokenInformation(token, kind, buffer->data(), size, &size))
    return false;
  *sid = kind == TokenUser
             ? reinterpret_cast<TOKEN_USER*>(buffer->data())->User.Sid
             : reinterpret_cast<TOKEN_OWNER*>(buffer->data())->Owner;
  return true;
}

// Refuses |mapping| unless its owner is this process's user (or the owner
// this process gives what it creates, as a renderer of the same user does).
bool IsOwnMapping(HANDLE mapping, const std::string& name,
                  std::string* error) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status =
      GetSecurityInfo(mapping, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION,
                      &owner, nullptr, nullptr, nullptr, &descriptor);
  if (status != ERROR_SUCCESS || !owner) {
    // Wine gives a mapping made with default security no owner: not one the
    // renderer made, which names its owner.
    *error = status != ERROR_SUCCESS
                 ? "cannot read the owner of mapping '" + name + "': error " +
                       std::to_string(status)
                 : "mapping '" + name + "' has no owner";
    if (descriptor) LocalFree(descriptor);
    return false;
  }
  HANDLE token = nullptr;
  bool own = false;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    std::vector<unsigned char> user_buffer, owner_buffer;
    PSID user = nullptr, default_owner = nullptr;
    own = (TokenSid(token, TokenUser, &user_buffer, &user) &&
           EqualSid(owner, user)) ||
          (TokenSid(token, TokenOwner, &owner_buffer, &default_owner) &&
           EqualSid(owner, default_owner));
    CloseHandle(token);
  }
  LocalFree(descriptor);
  if (!own) *error = "mapping '" + name + "' belongs to another user";
  return own;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name,
                                                   size_t size,
                                                   std::string* error,
                                                   bool* name_taken) {
  *name_taken = false;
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
    *name_taken = true;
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
  HANDLE mapping =
      OpenFileMappingA(FILE_MAP_READ | READ_CONTROL, FALSE, name.c_str());
  if (!mapping) {
    *error = LastError("cannot open mapping", name);
    return nullptr;
  }
  if (!IsOwnMapping(mapping, name, error)) {
    CloseHandle(mapping);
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

void SharedMemory::RemoveOpenedName() const {}

SharedMemory::~SharedMemory() {
  // The mapping ends with its last handle; a name needs no removal here.
  if (data_) UnmapViewOfFile(data_);
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace pelk_hostkit
