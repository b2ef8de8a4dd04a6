// The host's ControlBlock for one evaluation request: a fresh named mapping
// that the renderer opens, whose state byte is the only signal between the
// two processes, and whose result fields name the renderer's ResultBlock.
// EvaluationRequest (evaluation_request.h) is the whole flow on top of it;
// this is the layer below, for hosts and tests that drive the bytes
// themselves.
#ifndef PELK_HOSTKIT_CONTROL_BLOCK_H_
#define PELK_HOSTKIT_CONTROL_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pelk_hostkit/wire_format.h"

namespace pelk_hostkit {

class SharedMemory;

inline constexpr size_t kControlBlockSize = pelk_wire::ControlBlock::kSize;
inline constexpr uint8_t kStateWriting = pelk_wire::StateWriting;
inline constexpr uint8_t kStateReady = pelk_wire::StateReady;
inline constexpr uint8_t kStatePlacing = pelk_wire::StatePlacing;
inline constexpr uint8_t kStateFailed = pelk_wire::StateFailed;
inline constexpr uint8_t kStateWithdrawn = pelk_wire::StateWithdrawn;
inline constexpr uint8_t kStateAbandoned = pelk_wire::StateAbandoned;

// What the renderer left in the result fields, and (from ReadResult) the
// text they point to.
struct ResultRead {
  bool has_result = false;  // false: the name field is empty, no text
  uint32_t length = 0;      // the result length field
  std::string block_name;   // the ResultBlock's name
  std::string text;         // |length| bytes of UTF-8, unchecked
  std::string error;        // empty unless the fields could not be trusted
  bool ok() const { return error.empty(); }
};

// The ResultBlock mapped for reading, so that the text can be read where
// the renderer put it. Release it before acknowledging, so that the
// renderer's release ends the mapping at once.
class MappedResult {
 public:
  ~MappedResult();
  MappedResult(const MappedResult&) = delete;
  MappedResult& operator=(const MappedResult&) = delete;
  std::string_view text() const;

 private:
  friend class ControlBlock;
  MappedResult(std::unique_ptr<SharedMemory> memory, uint32_t length);
  std::unique_ptr<SharedMemory> memory_;
  uint32_t length_;
};

class ControlBlock {
 public:
  // Creates a zero-filled block of |size| bytes under NextName(), drawn
  // again (up to 16 times) while the name is taken. A size below 64 is
  // refused by the renderer; it exists to test that.
  static std::unique_ptr<ControlBlock> Create(std::string* error,
                                              size_t size = kControlBlockSize);
  // "Local\pelk-cb-" and 16 hexadecimal digits from the system's random
  // source, so that no other user can foresee the name and take it first.
  // Empty when that source cannot be read.
  static std::string NextName();

  ~ControlBlock();  // unmaps and removes the block
  ControlBlock(const ControlBlock&) = delete;
  ControlBlock& operator=(const ControlBlock&) = delete;

  const std::string& name() const;
  size_t size() const;
  uint8_t* data() const;

  // Read afresh from the shared view on every call (acquire), so that the
  // fields written before StateReady are visible once it is seen.
  uint8_t ReadState() const;
  // Release ordering: whatever this side wrote before is visible first.
  void WriteState(uint8_t value);
  // Writes |value| and returns the value it replaced, in one atomic step:
  // what the renderer had got to when the host gave up.
  uint8_t ExchangeState(uint8_t value);

  // Removes the ResultBlock that the result fields name, if any and if it is
  // this user's: for a host that gives up on a renderer that may have died
  // between naming its block and removing it.
  void RemoveResultBlock() const;

  // Parses the result fields and copies the text from the ResultBlock they
  // name. Call once the state byte reads StateReady. A ResultBlock that is
  // not this user's own and private, or a state byte that no longer reads
  // StateReady once it is open (the renderer withdrew it: the name may
  // now be anyone's), gives an error and no text.
  ResultRead ReadResult() const;
  // The same without the copy: null (with read->error set) when there is no
  // text to map or the fields cannot be trusted. |read| gets the fields.
  std::unique_ptr<MappedResult> MapResult(ResultRead* read) const;

 private:
  explicit ControlBlock(std::unique_ptr<SharedMemory> memory);
  std::unique_ptr<SharedMemory> memory_;
};

// The parsing step of ReadResult over any block image: the result fields of
// |block| (|size| bytes).
ResultRead ParseResultFields(const uint8_t* block, size_t size);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CONTROL_BLOCK_H_
