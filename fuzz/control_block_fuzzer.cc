// The host kit's parser of a ControlBlock's result fields on any block
// image: it reads nothing past the block and never trusts a name without
// its NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pelk_hostkit/control_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the end is caught.
  const std::vector<uint8_t> block(data, data + size);
  const pelk_hostkit::ResultRead read =
      pelk_hostkit::ParseResultFields(block.data(), block.size());
  if (size < pelk_hostkit::kControlBlockSize) {
    if (read.ok())
      std::abort();
    return 0;
  }
  const uint8_t* name = data + pelk_wire::ControlBlock::kResultNameOffset;
  const void* nul = std::memchr(name, 0, pelk_wire::ControlBlock::kResultNameSize);
  if (read.ok() != (nul != nullptr))
    std::abort();
  if (!read.ok())
    return 0;
  const size_t name_length =
      static_cast<size_t>(static_cast<const uint8_t*>(nul) - name);
  if (read.block_name.size() != name_length ||
      std::memcmp(read.block_name.data(), name, name_length) != 0 ||
      read.has_result != (name_length != 0))
    std::abort();
  // The field is little-endian, as this machine is.
  uint32_t length;
  std::memcpy(&length, data + pelk_wire::ControlBlock::kResultLengthOffset, sizeof(length));
  if (read.length != length)
    std::abort();
  return 0;
}
