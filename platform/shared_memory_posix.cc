// POSIX shared memory stands in for named file mappings: mapping name N is
// the object "/" + N.
#include "platform/shared_memory.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace pelk {

namespace {

// "/" + |name| into |object_name|. False for names that cannot form one
// object name.
bool ObjectName(const char* name, char* object_name, size_t size) {
  const size_t length = strlen(name);
  if (strchr(name, '/') != nullptr || length + 2 > size)
    return false;
  object_name[0] = '/';
  memcpy(object_name + 1, name, length + 1);
  return true;
}

// The object name of the one mapping that this process created and holds,
// kept where the parent watch can read it without allocating: an object's
// name outlives every handle to it, so a process that ends without clean-up
// must still remove it.
class CreatedObjectName {
 public:
  // Takes the object name for mapping |name|. False while one is held or
  // when |name| cannot form one.
  bool Take(const char* name) {
    return !held_.load(std::memory_order_acquire) &&
           ObjectName(name, name_, sizeof(name_));
  }
  const char* get() const { return name_; }
  // From here on the name is removed if the process ends.
  void Hold() { held_.store(true, std::memory_order_release); }
  // Removes the name and lets it go.
  void Release() {
    held_.store(false, std::memory_order_release);
    shm_unlink(name_);
  }
  // Removes the name if one is held. Async-signal-safe: shm_unlink is unlink
  // on a tmpfs path.
  void Withdraw() const {
    if (held_.load(std::memory_order_acquire))
      shm_unlink(name_);
  }

 private:
  char name_[64] = {};
  std::atomic<bool> held_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

CreatedObjectName created_object;

}  // namespace

SharedMemory SharedMemory::OpenByName(const char* name) {
  SharedMemory memory;
  char object_name[256];
  if (!ObjectName(name, object_name, sizeof(object_name)))
    return memory;
  const int fd = shm_open(object_name, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0)
    return memory;
  memory.open_ = true;
  memory.handle_ = fd;
  return memory;
}

SharedMemory SharedMemory::CreateByName(const char* name, size_t size,
                                        CreateResult* result) {
  SharedMemory memory;
  if (!created_object.Take(name))
    return memory;
  // Exclusive: an object of that name, whoever made it and however it is
  // sized or shared, may have been planted to catch the text.
  const int fd = shm_open(created_object.get(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST)
      *result = CreateResult::kNameTaken;
    return memory;
  }
  created_object.Hold();
  memory.open_ = true;
  memory.handle_ = fd;
  memory.created_ = true;
  // The pages are taken now: on a full tmpfs a page first touched through
  // the view would raise SIGBUS instead of failing here. Taking them also
  // gives the object its size, so there is no ftruncate.
  if (posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0)
    return SharedMemory();  // |memory| lets go of the object and its name
  memory.created_size_ = size;
  *result = CreateResult::kCreated;
  return memory;
}

void* SharedMemory::MapView(size_t size) const {
  const int fd = static_cast<int>(handle_);
  // Touching a page beyond the end of the object would fault, so an object
  // smaller than the view cannot be mapped. One made here has the size it
  // was made at; one shrunk since by another process faults the guarded
  // writes, as it would after an fstat.
  struct stat status;
  if (created_) {
    if (created_size_ < size)
      return nullptr;
  } else if (fstat(fd, &status) != 0 || status.st_size < 0 ||
             static_cast<unsigned long long>(status.st_size) < size) {
    return nullptr;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : view;
}

void SharedMemory::ReleaseParts() {
  if (view_)
    munmap(view_, view_size_);
  if (open_)
    close(static_cast<int>(handle_));
  if (created_)
    created_object.Release();
}

void WithdrawCreatedSharedMemory() {
  created_object.Withdraw();
}

}  // namespace pelk
