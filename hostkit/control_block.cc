/*
 * Creates the shared block through which a renderer signals its state, and reads back the result
 * it names. The host creates the block, watches the state byte, and calls ReadResult once that
 * byte says ready. The result takes two steps: ParseResultFields takes a length and a name from
 * the block, then ReadResult opens the mapping of that name and copies the text out.
 */
#include "hostkit/control_block.h"

#include <atomic>
#include <cstring>

namespace hostkit {

std::string ControlBlock::NextName() {
  static std::atomic<unsigned> counter{0};
  // The atomic pre-increment gives concurrent callers different numbers, the first being 1.
  return "Local\\pelk-cb-" + std::to_string(SharedMemory::CurrentProcessId()) +
         "-" + std::to_string(++counter);
}

std::unique_ptr<ControlBlock> ControlBlock::Create(std::string* error,
                                                   size_t size) {
  auto memory = SharedMemory::Create(NextName(), size, error);
  if (!memory) return nullptr;
  // Zeroing also empties the result name, so a full-size block that nobody has written to parses
  // as having no result.
  std::memset(memory->data(), 0, memory->size());
  return std::unique_ptr<ControlBlock>(new ControlBlock(std::move(memory)));
}

uint8_t ControlBlock::ReadState() const {
  return std::atomic_ref<uint8_t>(data()[kStateOffset])
      .load(std::memory_order_acquire);
}

void ControlBlock::WriteState(uint8_t value) {
  std::atomic_ref<uint8_t>(data()[kStateOffset])
      .store(value, std::memory_order_release);
}

ResultRead ParseResultFields(const uint8_t* block, size_t size) {
  ResultRead read;
  if (size < kControlBlockSize) {
    read.error = "control block of " + std::to_string(size) +
                 " bytes has no result fields";
    return read;
  }
  const uint8_t* length = block + kResultLengthOffset;
  // Assembled byte by byte, lowest first, whatever the alignment or host byte order: bytes 10 02
  // 00 00 (hex) give 0x210, or 528.
  read.length = static_cast<uint32_t>(length[0]) |
                (static_cast<uint32_t>(length[1]) << 8) |
                (static_cast<uint32_t>(length[2]) << 16) |
                (static_cast<uint32_t>(length[3]) << 24);
  const char* name = reinterpret_cast<const char*>(block + kResultNameOffset);
  // The search is confined to the name field, so a name without a terminator is reported instead
  // of being read past its end.
  const void* nul = std::memchr(name, '\0', kResultNameSize);
  if (!nul) {
    read.error = "result name has no NUL within its 59 bytes";
    return read;
  }
  read.block_name.assign(name, static_cast<const char*>(nul) - name);
  read.has_result = !read.block_name.empty();
  return read;
}

ResultRead ControlBlock::ReadResult() const {
  ResultRead read = ParseResultFields(data(), size());
  if (!read.ok() || !read.has_result) return read;
  std::string error;
  auto result = SharedMemory::OpenForReading(read.block_name, &error);
  if (!result) {
    read.error = error;
    return read;
  }
  // Must follow the open, which needs the name; the text is then read through |result|, which is
  // already mapped.
  SharedMemory::RemoveName(read.block_name);
  // The length was written by the other process, so it is held against the real mapping before the
  // copy. A length equal to the mapping's size passes; one byte more is refused.
  if (read.length > result->size()) {
    read.error = "result length " + std::to_string(read.length) +
                 " is beyond the " + std::to_string(result->size()) +
                 "-byte mapping '" + read.block_name + "'";
    return read;
  }
  read.text.assign(reinterpret_cast<const char*>(result->data()), read.length);
  return read;
}

}  // namespace hostkit
