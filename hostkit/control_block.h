// The host's ControlBlock for one evaluation request: a fresh named mapping
// that the renderer opens, whose state byte is the only signal between the
// two processes, and whose result fields name the renderer's ResultBlock.
#ifndef HOSTKIT_CONTROL_BLOCK_H_
#define HOSTKIT_CONTROL_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hostkit/control_block_layout.h"
#include "hostkit/shared_memory.h"

namespace hostkit {

// What the renderer left in the result fields, and the text it pointed to.
struct ResultRead {
  bool has_result = false;  // false: the name field is empty
  uint32_t length = 0;      // the result length field
  std::string block_name;   // the ResultBlock's name
  std::string text;         // |length| bytes of UTF-8, unchecked
  std::string error;        // empty unless the fields could not be trusted
  bool ok() const { return error.empty(); }
};

class ControlBlock {
 public:
  // Creates a zero-filled block of |size| bytes (smaller than 64 only to
  // exercise the renderer's refusal) under NextName().
  static std::unique_ptr<ControlBlock> Create(std::string* error,
                                              size_t size = kControlBlockSize);
  // "Local\pelk-cb-<pid>-<counter>": unique among this process's blocks,
  // and the pid tells the host processes apart.
  static std::string NextName();

  const std::string& name() const { return memory_->name(); }
  size_t size() const { return memory_->size(); }
  uint8_t* data() const { return memory_->data(); }

  // Read afresh from the shared view on every call (acquire), so that the
  // fields written before StateReady are visible once it is seen.
  uint8_t ReadState() const;
  // Release ordering: whatever this side wrote before is visible first.
  void WriteState(uint8_t value);

  // Parses the result fields and reads the text from the ResultBlock they
  // name. Call once the state byte reads StateReady.
  ResultRead ReadResult() const;

 private:
  explicit ControlBlock(std::unique_ptr<SharedMemory> memory)
      : memory_(std::move(memory)) {}
  std::unique_ptr<SharedMemory> memory_;
};

// The parsing step of ReadResult over any block image, for tests: the
// result fields of |block| (|size| bytes).
ResultRead ParseResultFields(const uint8_t* block, size_t size);

}  // namespace hostkit

#endif  // HOSTKIT_CONTROL_BLOCK_H_
