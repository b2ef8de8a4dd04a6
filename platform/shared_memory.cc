/*
 * Holds the platform-independent half of SharedMemory: ownership, moves, the single-view rule and
 * the name check. The platform's functions do the opening, mapping and releasing.
 */
#include "platform/shared_memory.h"

#include <utility>

namespace pelk {

namespace {

// A name cut at an embedded NUL would be another mapping's name.
bool HasEmbeddedNul(const std::string& name) {
  return name.find('\0') != std::string::npos;
}

}  // namespace

SharedMemory::~SharedMemory() {
  Release();
}

// Leaves |other| empty, so its destructor has nothing to release and the mapping keeps one owner.
SharedMemory::SharedMemory(SharedMemory&& other)
    : open_(std::exchange(other.open_, false)),
      handle_(std::exchange(other.handle_, 0)),
      created_(std::exchange(other.created_, false)),
      created_size_(std::exchange(other.created_size_, 0)),
      view_(std::exchange(other.view_, nullptr)),
      view_size_(std::exchange(other.view_size_, 0)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) {
  // Without this test, a self-move would release the mapping it is meant to keep.
  if (this != &other) {
    Release();
    open_ = std::exchange(other.open_, false);
    handle_ = std::exchange(other.handle_, 0);
    created_ = std::exchange(other.created_, false);
    created_size_ = std::exchange(other.created_size_, 0);
    view_ = std::exchange(other.view_, nullptr);
    view_size_ = std::exchange(other.view_size_, 0);
  }
  return *this;
}

bool SharedMemory::Map(size_t size) {
  // A second view would overwrite the only pointer to the first.
  if (!open_ || view_)
    return false;
  void* view = MapView(size);
  if (!view)
    return false;
  view_ = view;
  view_size_ = size;
  return true;
}

void SharedMemory::Release() {
  // Must come before the resets, since it needs the fields to know what to let go of. Once they
  // are cleared, releasing again finds nothing held.
  ReleaseParts();
  open_ = false;
  handle_ = 0;
  created_ = false;
  created_size_ = 0;
  view_ = nullptr;
  view_size_ = 0;
}

SharedMemory SharedMemory::Open(const std::string& name) {
  if (HasEmbeddedNul(name))
    return SharedMemory();
  return OpenByName(name.c_str());
}

SharedMemory SharedMemory::Create(const std::string& name, size_t size,
                                  CreateResult* result) {
  *result = CreateResult::kFailed;
  if (HasEmbeddedNul(name))
    return SharedMemory();
  return CreateByName(name.c_str(), size, result);
}

}  // namespace pelk
