// Byte layout of the ControlBlock that the host creates for one evaluation
// request, and the values of its state byte. Little-endian, packed.
#ifndef HOSTKIT_CONTROL_BLOCK_LAYOUT_H_
#define HOSTKIT_CONTROL_BLOCK_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace hostkit {

inline constexpr size_t kControlBlockSize = 64;
inline constexpr size_t kStateOffset = 0;         // u8
inline constexpr size_t kResultLengthOffset = 1;  // u32 LE, unaligned
inline constexpr size_t kResultNameOffset = 5;    // NUL-terminated
inline constexpr size_t kResultNameSize = 59;     // NUL included

inline constexpr uint8_t kStateWriting = 1;
inline constexpr uint8_t kStateReady = 2;

}  // namespace hostkit

#endif  // HOSTKIT_CONTROL_BLOCK_LAYOUT_H_
