/*
 * Creates, opens, checks and removes POSIX shared-memory objects. Create makes a new object and
 * holds its name until the destructor unlinks it; OpenForReading maps an existing one read-only,
 * once IsOwnPrivate has accepted it. ObjectName turns the mapping name into the object name for
 * both and for RemoveName. A failure to create or open gives null and a message, with the
 * descriptor closed again.
 */
#include "shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pelk_hostkit {

namespace {

// Each mapping name N is the object "/" + N; POSIX allows no further "/".
bool ObjectName(const std::string& name, std::string* object,
                std::string* error) {
  // A NUL would end the C string passed to shm_open early and so name another object.
  if (name.empty() || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    *error = "mapping name '" + name + "' cannot name a shared-memory object";
    return false;
  }
  *object = "/" + name;
  return true;
}

// Reads errno, so it must run before close or any other call that can change it.
std::string Errno(const char* what, const std::string& name) {
  return std::string(what) + " '" + name + "': " + std::strerror(errno);
}

// Refuses |fd| unless it is an object of this user's that nobody else can
// open.
bool IsOwnPrivate(int fd, const std::string& name, struct stat* info,
                  std::string* error) {
  if (fstat(fd, info) != 0) {
    *error = Errno("cannot examine mapping", name);
    return false;
  }
  if (!S_ISREG(info->st_mode)) {
    *error = "mapping '" + name + "' is not a shared-memory object";
    return false;
  }
  if (info->st_uid != geteuid()) {
    *error = "mapping '" + name + "' belongs to uid " +
             std::to_string(info->st_uid) + ", not to this user (uid " +
             std::to_string(geteuid()) + ")";
    return false;
  }
  // The mask includes the set-id and sticky bits, so 01600 is refused as well as 0644.
  if ((info->st_mode & 07777) != 0600) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o",
                  static_cast<unsigned>(info->st_mode & 07777));
    *error = "mapping '" + name + "' has mode " + mode + ", not 0600";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name,
                                                   size_t size,
                                                   std::string* error,
                                                   bool* name_taken) {
  *name_taken = false;
  std::string object;
  if (!ObjectName(name, &object, error)) return nullptr;
  if (size == 0) {
    *error = "cannot create the empty mapping '" + name + "'";
    return nullptr;
  }
  // O_EXCL makes an existing object an error, EEXIST, which |name_taken| lets the caller tell from
  // other failures.
  const int fd =
      shm_open(object.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    *name_taken = errno == EEXIST;
    *error = Errno("cannot create mapping", name);
    return nullptr;
  }
  // A new object has no bytes; ftruncate gives it its length, filled with zeros. From here on a
  // failure must also unlink the name, or the object would stay behind.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    *error = Errno("cannot size mapping", name);
    close(fd);
    shm_unlink(object.c_str());
    return nullptr;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    *error = Errno("cannot map mapping", name);
    close(fd);
    shm_unlink(object.c_str());
    return nullptr;
  }
  std::unique_ptr<SharedMemory> memory(new SharedMemory());
  memory->name_ = name;
  memory->data_ = static_cast<uint8_t*>(view);
  memory->size_ = size;
  memory->created_ = true;
  memory->handle_ = fd;
  return memory;
}

std::unique_ptr<SharedMemory> SharedMemory::OpenForReading(
    const std::string& name, std::string* error) {
  std::string object;
  if (!ObjectName(name, &object, error)) return nullptr;
  const int fd = shm_open(object.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    *error = Errno("cannot open mapping", name);
    return nullptr;
  }
  struct stat info;
  // The check is made on the descriptor that is then mapped, not on the name, so both concern the
  // same object.
  if (!IsOwnPrivate(fd, name, &info, error)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<SharedMemory> memory(new SharedMemory());
  memory->name_ = name;
  memory->handle_ = fd;
  memory->size_ = static_cast<size_t>(info.st_size);
  // mmap refuses a length of zero, so an empty object is returned with data() null and size() 0.
  if (memory->size_ > 0) {
    void* view = mmap(nullptr, memory->size_, PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      *error = Errno("cannot map mapping", name);
      return nullptr;  // the destructor closes the fd
    }
    memory->data_ = static_cast<uint8_t*>(view);
  }
  return memory;
}

void SharedMemory::RemoveName(const std::string& name) {
  std::string object;
  std::string error;
  if (!ObjectName(name, &object, &error)) return;
  const int fd = shm_open(object.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return;
  struct stat info;
  // Errors are dropped here; an object that fails the check keeps its name.
  if (IsOwnPrivate(fd, name, &info, &error)) shm_unlink(object.c_str());
  close(fd);
}

void SharedMemory::RemoveOpenedName() const {
  // The mapping stays usable after its name is gone. An object made by Create is left for the
  // destructor.
  if (!created_) shm_unlink(("/" + name_).c_str());
}

SharedMemory::~SharedMemory() {
  // Also runs for an object that OpenForReading gave up on, so data_ may still be null.
  if (data_) munmap(data_, size_);
  if (handle_ >= 0) close(static_cast<int>(handle_));
  if (created_) shm_unlink(("/" + name_).c_str());
}

}  // namespace pelk_hostkit
