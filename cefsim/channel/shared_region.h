// An anonymous shared-memory region, as a shared process message carries
// it: made by one process, handed to the other over the channel, mapped by
// both. Nothing is named: no file in /dev/shm, no named section, so that a
// sandboxed renderer (which has no /dev/shm of the host's) can make and take
// one as Chromium's anonymous regions allow.
//   Linux: a memfd; the descriptor goes beside the frame (SCM_RIGHTS) and
//     the token is its place among the frame's descriptors.
//   Windows: an unnamed file mapping; the token is the sender's process id
//     and a handle duplicated for the receiver, which takes it over with
//     DuplicateHandle(DUPLICATE_CLOSE_SOURCE).
#ifndef CEFSIM_CHANNEL_SHARED_REGION_H_
#define CEFSIM_CHANNEL_SHARED_REGION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cefsim {

// Handles that arrived beside one frame; those no region took are closed.
class ReceivedHandles {
 public:
  ReceivedHandles() = default;
  ReceivedHandles(const ReceivedHandles&) = delete;
  ReceivedHandles& operator=(const ReceivedHandles&) = delete;
  ~ReceivedHandles();

  std::vector<intptr_t>& list() { return handles_; }
  // The handle at |index|, now the caller's; -1 when there is none.
  intptr_t Take(uint64_t index);

 private:
  std::vector<intptr_t> handles_;
};

class SharedRegion {
 public:
  // The largest region Chromium makes on this platform (base's
  // PlatformSharedMemoryRegion::Create refuses 0 and, after rounding, more
  // than INT_MAX bytes).
  static bool SizeAllowed(size_t size);

  // A new region of |size| bytes, zeroed and mapped; null when the size is
  // not allowed or the system refuses.
  static std::shared_ptr<SharedRegion> Create(size_t size);

  // Takes over the region a peer sent as |token| (with |handles| from the
  // same frame) and maps it; null when that fails or the region is smaller
  // than |size|.
  static std::shared_ptr<SharedRegion> Receive(uint64_t token,
                                               uint64_t size,
                                               ReceivedHandles* handles);

  ~SharedRegion();
  SharedRegion(const SharedRegion&) = delete;
  SharedRegion& operator=(const SharedRegion&) = delete;

  size_t size() const { return size_; }
  uint8_t* memory() const { return memory_; }

  // The token that lets the peer take the region over. POSIX: appends the
  // descriptor to |attached| and gives its index; Windows: duplicates the
  // handle for the peer.
  uint64_t TokenForPeer(std::vector<intptr_t>* attached) const;

 private:
  SharedRegion(intptr_t handle, uint8_t* memory, size_t size)
      : handle_(handle), memory_(memory), size_(size) {}

  intptr_t handle_;
  uint8_t* memory_;
  size_t size_;
};

}  // namespace cefsim

#endif  // CEFSIM_CHANNEL_SHARED_REGION_H_
