// Named shared memory: the host's mappings, opened by name, and mappings that
// this process creates for the host to open.
#ifndef PELK_PLATFORM_SHARED_MEMORY_H_
#define PELK_PLATFORM_SHARED_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelk {

// One named mapping held open, with at most one view of its first bytes.
// Letting go of it releases, in this order, the view, the handle and, for a
// mapping that this process created, its name (where names outlive handles).
class SharedMemory {
 public:
  enum class CreateResult { kCreated, kNameTaken, kFailed };

  // Holds nothing.
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(SharedMemory&& other);
  SharedMemory& operator=(SharedMemory&& other);
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Opens the existing mapping |name| for reading and writing. Holds nothing
  // when no mapping has that name, when the name cannot be one (an embedded
  // NUL, or on POSIX a "/"), or when it cannot be opened.
  static SharedMemory Open(const std::string& name);

  // Creates the mapping |name| of |size| bytes, readable and writable, only
  // when no mapping of that name exists: one that exists, whoever made it,
  // is never used and gives kNameTaken. Its memory is committed here, so
  // that a lack of it fails the call rather than a later write. Holds
  // nothing unless kCreated. A process holds at most one mapping of its own
  // at a time.
  static SharedMemory Create(const std::string& name, size_t size,
                             CreateResult* result);

  bool is_open() const { return open_; }

  // Maps the first |size| bytes for reading and writing. False when that is
  // not possible, a mapping smaller than |size| included, or a view exists.
  bool Map(size_t size);
  uint8_t* view() const { return static_cast<uint8_t*>(view_); }
  size_t view_size() const { return view_size_; }

 private:
  // The platform's parts, for names without an embedded NUL.
  static SharedMemory OpenByName(const char* name);
  static SharedMemory CreateByName(const char* name, size_t size,
                                   CreateResult* result);
  // A view of the first |size| bytes of the open mapping; null when that is
  // not possible.
  void* MapView(size_t size) const;
  // Lets go of what is held (the view, the handle, the name of a mapping
  // this process created), leaving the fields as they were.
  void ReleaseParts();
  void Release();

  bool open_ = false;
  intptr_t handle_ = 0;
  bool created_ = false;
  size_t created_size_ = 0;  // the size this process made it at
  void* view_ = nullptr;
  size_t view_size_ = 0;
};

// Withdraws the name of the mapping that this process created and still
// holds, so that the name does not outlive the process. Async-signal-safe:
// for the moment just before the process ends without clean-up, from any
// thread. Nothing to do where a mapping ends with its last handle.
void WithdrawCreatedSharedMemory();

}  // namespace pelk

#endif  // PELK_PLATFORM_SHARED_MEMORY_H_
