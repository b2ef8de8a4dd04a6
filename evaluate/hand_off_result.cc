#include "evaluate/hand_off_result.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "include/internal/cef_string_types.h"
#include "platform/process_id.h"
#include "platform/shared_memory.h"

namespace {

// The state byte as it lies in the shared view, never a cached copy. Text,
// length and name are in place before StateReady is stored (release), and
// every poll loads it afresh (acquire).
std::atomic_ref<uint8_t> StateByte(uint8_t* control) {
  return std::atomic_ref<uint8_t>(control[ControlBlock::kStateOffset]);
}

void PutUint32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// Spins, without sleeping, while the host leaves the byte at StateReady, for
// at most kAcknowledgeSeconds.
void WaitForAcknowledgement(uint8_t* control) {
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::seconds(kAcknowledgeSeconds);
  while (StateByte(control).load(std::memory_order_acquire) == StateReady) {
    if (std::chrono::steady_clock::now() - start >= limit)
      break;
  }
}

// Places |utf8| in a new ResultBlock, tells the host and waits for it.
// Returns when the ResultBlock has been released.
void HandOffText(uint8_t* control, const char* utf8, size_t length) {
  const std::string name = ResultBlock::Name(CurrentProcessId());
  SharedMemory result;
  // The host reads a 32-bit length; a longer text cannot be described.
  if (length > UINT32_MAX || !CreateSharedMemory(name.c_str(), length,
                                                 &result)) {
    StateByte(control).store(StateReady, std::memory_order_release);
    return;
  }
  void* view = MapSharedMemory(result, length);
  if (view) {
    std::memcpy(view, utf8, length);
    PutUint32(control + ControlBlock::kResultLengthOffset,
              static_cast<uint32_t>(length));
    std::memcpy(control + ControlBlock::kResultNameOffset, name.c_str(),
                name.size() + 1);
  }
  StateByte(control).store(StateReady, std::memory_order_release);
  WaitForAcknowledgement(control);
  if (view)
    UnmapSharedMemory(view, length);
  CloseSharedMemory(&result);
}

}  // namespace

std::string ResultBlock::Name(uint32_t number) {
  char name[ControlBlock::kResultNameSize];
  const int length = std::snprintf(name, sizeof(name), "Local\\%x", number);
  return std::string(name, static_cast<size_t>(length));
}

bool HandOffResult(const char* control_block_name, const CefString& text) {
  SharedMemory control_block;
  if (!OpenSharedMemory(control_block_name, &control_block))
    return false;
  void* view = MapSharedMemory(control_block, ControlBlock::kSize);
  if (!view) {
    CloseSharedMemory(&control_block);
    return false;
  }
  uint8_t* control = static_cast<uint8_t*>(view);
  StateByte(control).store(StateWriting, std::memory_order_release);

  cef_string_utf8_t utf8 = {nullptr, 0, nullptr};
  cef_string_utf16_to_utf8(text.c_str(), text.length(), &utf8);
  if (utf8.length == 0) {
    // No result: only the state byte is written, and there is no wait.
    StateByte(control).store(StateReady, std::memory_order_release);
  } else {
    HandOffText(control, utf8.str, utf8.length);
  }
  cef_string_utf8_clear(&utf8);

  UnmapSharedMemory(view, ControlBlock::kSize);
  CloseSharedMemory(&control_block);
  return true;
}
