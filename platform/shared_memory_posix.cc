// POSIX shared memory stands in for named file mappings: mapping name N is
// the object "/" + N.
#include "platform/shared_memory.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False for names that cannot form one object name.
bool ObjectName(const char* name, std::string* object_name) {
  if (strchr(name, '/') != nullptr)
    return false;
  object_name->clear();
  object_name->push_back('/');
  object_name->append(name, strlen(name));
  return true;
}

void Adopt(int fd, bool created, std::string object_name,
           SharedMemory* memory) {
  memory->open = true;
  memory->handle = fd;
  memory->created = created;
  memory->name = created ? std::move(object_name) : std::string();
}

}  // namespace

bool OpenSharedMemory(const char* name, SharedMemory* memory) {
  std::string object_name;
  if (!ObjectName(name, &object_name))
    return false;
  const int fd = shm_open(object_name.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0)
    return false;
  Adopt(fd, false, std::string(), memory);
  return true;
}

bool CreateSharedMemory(const char* name, size_t size, SharedMemory* memory) {
  std::string object_name;
  if (!ObjectName(name, &object_name))
    return false;
  int fd = shm_open(object_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                    0600);
  if (fd >= 0) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      shm_unlink(object_name.c_str());
      return false;
    }
  } else if (errno == EEXIST) {
    // As with a named file mapping, an existing object is taken as it is,
    // without resizing it; mapping it may then fail for want of size. But
    // POSIX names are shared by every user of the machine, unlike a
    // session's Local\ namespace: an object that another user made, or that
    // others may read, could have been planted to catch the text.
    fd = shm_open(object_name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
      return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_uid != geteuid() ||
        (status.st_mode & 077) != 0) {
      close(fd);
      return false;
    }
  } else {
    return false;
  }
  // Either way the object is withdrawn when it is released, so that it lives
  // on only while someone else still holds it open.
  Adopt(fd, true, std::move(object_name), memory);
  return true;
}

void* MapSharedMemory(const SharedMemory& memory, size_t size) {
  const int fd = static_cast<int>(memory.handle);
  // Touching a page beyond the end of the object would fault, so an object
  // smaller than the view cannot be mapped.
  struct stat status;
  if (fstat(fd, &status) != 0 || status.st_size < 0 ||
      static_cast<unsigned long long>(status.st_size) < size) {
    return nullptr;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : view;
}

void UnmapSharedMemory(void* view, size_t size) {
  munmap(view, size);
}

void CloseSharedMemory(SharedMemory* memory) {
  if (!memory->open)
    return;
  close(static_cast<int>(memory->handle));
  if (memory->created)
    shm_unlink(memory->name.c_str());
  *memory = SharedMemory();
}
