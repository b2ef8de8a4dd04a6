#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "cefsim/channel/shared_region.h"

namespace cefsim {

ReceivedHandles::~ReceivedHandles() {
  for (intptr_t fd : handles_) {
    if (fd >= 0)
      ::close(static_cast<int>(fd));
  }
}

intptr_t ReceivedHandles::Take(uint64_t index) {
  if (index >= handles_.size())
    return -1;
  const intptr_t fd = handles_[index];
  handles_[index] = -1;
  return fd;
}

bool SharedRegion::SizeAllowed(size_t size) {
  // Chromium rounds a region up to whole pages; the rounded size must still
  // fit an int.
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size > 0 && size <= (static_cast<size_t>(INT_MAX) / page) * page;
}

namespace {

uint8_t* Map(int fd, size_t size) {
  void* memory =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<uint8_t*>(memory);
}

}  // namespace

std::shared_ptr<SharedRegion> SharedRegion::Create(size_t size) {
  if (!SizeAllowed(size))
    return nullptr;
  // Anonymous, as Chromium's regions are on Linux: no name under /dev/shm.
  const int fd = ::memfd_create("cefsim-region", MFD_CLOEXEC);
  if (fd < 0)
    return nullptr;
  uint8_t* memory = nullptr;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      !(memory = Map(fd, size))) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<SharedRegion>(new SharedRegion(fd, memory, size));
}

std::shared_ptr<SharedRegion> SharedRegion::Receive(uint64_t token,
                                                    uint64_t size,
                                                    ReceivedHandles* handles) {
  if (!handles || !SizeAllowed(size))
    return nullptr;
  const int fd = static_cast<int>(handles->Take(token));
  if (fd < 0)
    return nullptr;
  // A region shorter than it claims would fault on the first read past it.
  struct stat st;
  uint8_t* memory = nullptr;
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < size ||
      !(memory = Map(fd, size))) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<SharedRegion>(new SharedRegion(fd, memory, size));
}

SharedRegion::~SharedRegion() {
  ::munmap(memory_, size_);
  ::close(static_cast<int>(handle_));
}

uint64_t SharedRegion::TokenForPeer(std::vector<intptr_t>* attached) const {
  attached->push_back(handle_);
  return attached->size() - 1;
}

}  // namespace cefsim
