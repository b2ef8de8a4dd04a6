/*
 * Backs a region with a section in the paging file, maps it, and carries it to another process
 * inside a 64-bit token. TokenForPeer packs the process id and a duplicated handle; Receive on the
 * other side unpacks them, pulls the handle across and maps the same memory. The sender must still
 * be running then, since its process is opened by id. A SharedRegion is built only with a valid
 * handle and a mapped view, so its destructor releases both unchecked.
 */
#include <windows.h>

#include <climits>

#include "cefsim/channel/shared_region.h"

namespace cefsim {

// Handles travel inside the token here, not beside the frame, so there is nothing to close.
ReceivedHandles::~ReceivedHandles() = default;

intptr_t ReceivedHandles::Take(uint64_t) { return -1; }

// INT_MAX / 65536 is 32767, so the largest size allowed is 32767 * 65536 = 2147418112 bytes.
bool SharedRegion::SizeAllowed(size_t size) {
  // Windows sections are made in 64 KiB units; the rounded size must still
  // fit an int.
  constexpr size_t kUnit = 64 << 10;
  return size > 0 &&
         size <= (static_cast<size_t>(INT_MAX) / kUnit) * kUnit;
}

namespace {

uint8_t* Map(HANDLE mapping, size_t size) {
  return static_cast<uint8_t*>(
      MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
}

}  // namespace

std::shared_ptr<SharedRegion> SharedRegion::Create(size_t size) {
  if (!SizeAllowed(size))
    return nullptr;
  // Unnamed: nothing is left behind for another process to open by name.
  HANDLE mapping = CreateFileMappingW(
      INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
      static_cast<DWORD>(static_cast<uint64_t>(size) >> 32),
      static_cast<DWORD>(size), nullptr);
  if (!mapping)
    return nullptr;
  uint8_t* memory = Map(mapping, size);
  if (!memory) {
    CloseHandle(mapping);
    return nullptr;
  }
  return std::shared_ptr<SharedRegion>(new SharedRegion(
      reinterpret_cast<intptr_t>(mapping), memory, size));
}

std::shared_ptr<SharedRegion> SharedRegion::Receive(uint64_t token,
                                                    uint64_t size,
                                                    ReceivedHandles*) {
  if (!SizeAllowed(size))
    return nullptr;
  const DWORD pid = static_cast<DWORD>(token >> 32);
  const HANDLE remote =
      reinterpret_cast<HANDLE>(static_cast<uintptr_t>(token & 0xFFFFFFFFu));
  HANDLE sender = OpenProcess(PROCESS_DUP_HANDLE, FALSE, pid);
  if (!sender)
    return nullptr;
  HANDLE mapping = nullptr;
  const BOOL ok = DuplicateHandle(
      sender, remote, GetCurrentProcess(), &mapping, 0, FALSE,
      DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
  CloseHandle(sender);
  if (!ok || !mapping)
    return nullptr;
  uint8_t* memory = Map(mapping, size);
  // RegionSize counts whole pages, so it may exceed |size| but must not fall short of it.
  MEMORY_BASIC_INFORMATION info{};
  if (memory &&
      (VirtualQuery(memory, &info, sizeof info) != sizeof info ||
       info.RegionSize < size)) {
    UnmapViewOfFile(memory);
    memory = nullptr;
  }
  if (!memory) {
    CloseHandle(mapping);
    return nullptr;
  }
  return std::shared_ptr<SharedRegion>(new SharedRegion(
      reinterpret_cast<intptr_t>(mapping), memory, size));
}

SharedRegion::~SharedRegion() {
  UnmapViewOfFile(memory_);
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

uint64_t SharedRegion::TokenForPeer(std::vector<intptr_t>*) const {
  // The peer closes this copy as it takes it over; the region keeps its own.
  HANDLE copy = nullptr;
  // On failure the 0 names process 0, which OpenProcess refuses, so the peer's Receive returns
  // null.
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(handle_),
                       GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return 0;
  // Process 0x1234 with copy 0x1A8 gives 0x00001234000001A8. Windows handles have 32 significant
  // bits, so the mask loses nothing.
  return static_cast<uint64_t>(GetCurrentProcessId()) << 32 |
         static_cast<uint64_t>(reinterpret_cast<uintptr_t>(copy) & 0xFFFFFFFFu);
}

}  // namespace cefsim
