// A named shared-memory object as the host uses it: one it creates (and
// removes again) or one the renderer created that it opens to read.
// On POSIX the mapping name N is the shm object "/" + N; on Windows it is a
// named file mapping on the paging file.
#ifndef PELK_HOSTKIT_SRC_SHARED_MEMORY_H_
#define PELK_HOSTKIT_SRC_SHARED_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pelk_hostkit {

class SharedMemory {
 public:
  // Creates a zero-filled object of |size| (> 0) bytes, mapped read/write.
  // Fails when the name is taken, and then sets |*name_taken|.
  static std::unique_ptr<SharedMemory> Create(const std::string& name,
                                              size_t size, std::string* error,
                                              bool* name_taken);
  // Opens an existing object that this process's user owns and that nobody
  // else can open (on POSIX: a regular shm object of this effective uid,
  // mode 0600; on Windows: a mapping whose owner is this process's user),
  // and maps all of it for reading. Anything else is refused with |error|:
  // an object that someone else made under the name cannot have come from
  // a renderer of this user. size() is the object's real size (on Windows,
  // the view's size in whole pages).
  static std::unique_ptr<SharedMemory> OpenForReading(const std::string& name,
                                                      std::string* error);

  // Removes the name of an object that the renderer created, so that the
  // name cannot outlive a renderer that dies before it lets go; the object
  // lives on while someone holds it. Only an object of this user's, as
  // OpenForReading would take it, is removed. Nothing to do on Windows,
  // where a mapping ends with its last handle.
  static void RemoveName(const std::string& name);
  // The same for the object this holds from OpenForReading, already found to
  // be this user's: no second look at it.
  void RemoveOpenedName() const;

  // Unmaps and closes; an object this side created is also removed by name.
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  const std::string& name() const { return name_; }

 private:
  SharedMemory() = default;

  std::string name_;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool created_ = false;
  intptr_t handle_ = -1;  // fd on POSIX, HANDLE on Windows
};

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_SRC_SHARED_MEMORY_H_
