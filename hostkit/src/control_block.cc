/*
 * Creates the shared memory block through which a renderer reports a result, and reads that result
 * back. The block holds a state byte, a length and the name of a second block with the text.
 * Create zeroes a block under a random name, and the state byte is then accessed atomically.
 * MapResult parses the fields, opens the named block and returns a view of it, checking the state
 * before and after the opening; ReadResult copies the text out instead.
 */
#include "pelk_hostkit/control_block.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "random.h"
#include "shared_memory.h"

namespace pelk_hostkit {

namespace {

using Layout = pelk_wire::ControlBlock;

constexpr int kNameDraws = 16;

// Reads little-endian byte by byte, so |p| needs no alignment: 00 01 00 00 gives 256. The casts
// come before the shifts because a byte of 128 or more shifted by 24 does not fit an int.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

MappedResult::MappedResult(std::unique_ptr<SharedMemory> memory,
                           uint32_t length)
    : memory_(std::move(memory)), length_(length) {}

MappedResult::~MappedResult() = default;

// The view is valid only while this object lives. It covers length_ bytes, as the mapping itself
// can be larger than the text.
std::string_view MappedResult::text() const {
  return std::string_view(reinterpret_cast<const char*>(memory_->data()),
                          length_);
}

// Returns an empty string when the random source fails, which Create takes as an error. The buffer
// holds 16 hex digits and the terminating NUL.
std::string ControlBlock::NextName() {
  uint32_t high = 0, low = 0;
  if (!DrawRandomNumber(&high) || !DrawRandomNumber(&low)) return {};
  char digits[17];
  std::snprintf(digits, sizeof digits, "%08x%08x", high, low);
  return std::string("Local\\pelk-cb-") + digits;
}

std::unique_ptr<ControlBlock> ControlBlock::Create(std::string* error,
                                                   size_t size) {
  // Only a name already in use is worth another draw; any other failure ends the loop at once with
  // the error SharedMemory gave.
  for (int draw = 0; draw < kNameDraws; ++draw) {
    const std::string name = NextName();
    if (name.empty()) {
      *error = "cannot read the system's random source for a block name";
      return nullptr;
    }
    bool name_taken = false;
    auto memory = SharedMemory::Create(name, size, error, &name_taken);
    if (memory) {
      // The zeros are the starting state: state byte 0, and an empty result name, which
      // ParseResultFields reads as no result.
      std::memset(memory->data(), 0, memory->size());
      return std::unique_ptr<ControlBlock>(new ControlBlock(std::move(memory)));
    }
    if (!name_taken) return nullptr;
  }
  return nullptr;  // |error| tells of the last name taken
}

ControlBlock::ControlBlock(std::unique_ptr<SharedMemory> memory)
    : memory_(std::move(memory)) {}

ControlBlock::~ControlBlock() = default;

const std::string& ControlBlock::name() const { return memory_->name(); }
size_t ControlBlock::size() const { return memory_->size(); }
uint8_t* ControlBlock::data() const { return memory_->data(); }

// The acquire load pairs with a release store by the writer, so fields written before the state
// byte are visible once its new value is seen.
uint8_t ControlBlock::ReadState() const {
  return std::atomic_ref<uint8_t>(data()[Layout::kStateOffset])
      .load(std::memory_order_acquire);
}

void ControlBlock::WriteState(uint8_t value) {
  std::atomic_ref<uint8_t>(data()[Layout::kStateOffset])
      .store(value, std::memory_order_release);
}

// Swapping in one step tells the caller exactly which state it replaced; a load followed by a
// store could miss a change between the two.
uint8_t ControlBlock::ExchangeState(uint8_t value) {
  return std::atomic_ref<uint8_t>(data()[Layout::kStateOffset])
      .exchange(value, std::memory_order_acq_rel);
}

// Removes the name only, and does nothing when the fields are malformed or name no block.
void ControlBlock::RemoveResultBlock() const {
  const ResultRead read = ParseResultFields(data(), size());
  if (read.ok() && read.has_result) SharedMemory::RemoveName(read.block_name);
}

// Copies the fields out of the block without looking at the state byte, so whether they are final
// is for the caller to judge. An empty name is no error and just leaves has_result false.
ResultRead ParseResultFields(const uint8_t* block, size_t size) {
  ResultRead read;
  if (size < Layout::kSize) {
    read.error = "control block of " + std::to_string(size) +
                 " bytes has no result fields";
    return read;
  }
  read.length = ReadU32(block + Layout::kResultLengthOffset);
  const char* name =
      reinterpret_cast<const char*>(block + Layout::kResultNameOffset);
  // The search is bounded by the field's size, so a name without a terminator cannot lead the read
  // past it.
  const void* nul = std::memchr(name, '\0', Layout::kResultNameSize);
  if (!nul) {
    read.error = "result name has no NUL within its " +
                 std::to_string(Layout::kResultNameSize) + " bytes";
    return read;
  }
  read.block_name.assign(name, static_cast<const char*>(nul) - name);
  read.has_result = !read.block_name.empty();
  return read;
}

namespace {

// Sets |read|'s error unless the state byte reads StateReady.
bool StillReady(const ControlBlock& block, ResultRead* read) {
  const uint8_t state = block.ReadState();
  if (state == kStateReady) return true;
  read->error = "the renderer withdrew its result (state " +
                std::to_string(state) + ") before it was read";
  return false;
}

}  // namespace

std::unique_ptr<MappedResult> ControlBlock::MapResult(ResultRead* read) const {
  *read = ParseResultFields(data(), size());
  // Tested after the fields were copied, and first in the condition, so a withdrawal is reported
  // in place of any parse error it may have caused.
  if (!StillReady(*this, read) || !read->ok() || !read->has_result)
    return nullptr;
  auto result = SharedMemory::OpenForReading(read->block_name, &read->error);
  if (!result) return nullptr;
  // Still StateReady once the block is open: the renderer had not taken
  // its result back, so the name was still its own when it was opened.
  if (!StillReady(*this, read)) return nullptr;
  // The renderer's name is of no further use once the block is open here;
  // removing it now leaves nothing behind if the renderer dies later.
  result->RemoveOpenedName();
  // The length was written by the other process and is held against the real mapping before a view
  // is made: 5000 in a 4096-byte mapping fails, while 4096 passes.
  if (read->length > result->size()) {
    read->error = "result length " + std::to_string(read->length) +
                  " is beyond the " + std::to_string(result->size()) +
                  "-byte mapping '" + read->block_name + "'";
    return nullptr;
  }
  return std::unique_ptr<MappedResult>(
      new MappedResult(std::move(result), read->length));
}

// The mapping ends with this call, so the text is copied. Without a result the text stays empty,
// and read.error tells whether something failed.
ResultRead ControlBlock::ReadResult() const {
  ResultRead read;
  std::unique_ptr<MappedResult> mapped = MapResult(&read);
  if (mapped) read.text.assign(mapped->text());
  return read;
}

}  // namespace pelk_hostkit
