#include "evaluate/hand_off_result.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "bridge/utf16_to_utf8.h"
#include "platform/fault_guard.h"
#include "platform/random.h"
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

// The steps that touch the shared views. The host can shrink its block under
// them, so they run under a fault guard: plain data and plain functions only.
struct SharedWrites {
  uint8_t* control = nullptr;
  uint8_t* result = nullptr;  // null: no text to place
  const char16_t* text = nullptr;
  size_t text_length = 0;  // in UTF-16 units
  size_t length = 0;       // in UTF-8 bytes
  const char* name = nullptr;  // with its NUL, at most 59 bytes
  size_t name_size = 0;
};

void MarkWriting(void* writes) {
  const SharedWrites* w = static_cast<const SharedWrites*>(writes);
  StateByte(w->control).store(StateWriting, std::memory_order_release);
}

void MarkReady(void* writes) {
  const SharedWrites* w = static_cast<const SharedWrites*>(writes);
  StateByte(w->control).store(StateReady, std::memory_order_release);
}

// Places the text (when there is a view for it), converted straight into
// the view with no copy of its own on the way, tells the host, then spins,
// without sleeping, while the host leaves the byte at StateReady, for at most
// kAcknowledgeSeconds.
void PlaceAndWait(void* writes) {
  const SharedWrites* w = static_cast<const SharedWrites*>(writes);
  if (w->result) {
    WriteUtf8(w->text, w->text_length, w->result);
    PutUint32(w->control + ControlBlock::kResultLengthOffset,
              static_cast<uint32_t>(w->length));
    std::memcpy(w->control + ControlBlock::kResultNameOffset, w->name,
                w->name_size);
  }
  StateByte(w->control).store(StateReady, std::memory_order_release);
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::seconds(kAcknowledgeSeconds);
  while (StateByte(w->control).load(std::memory_order_acquire) == StateReady) {
    if (std::chrono::steady_clock::now() - start >= limit)
      break;
  }
}

bool RunOnViews(void (*step)(void*), SharedWrites* writes) {
  const MemoryRange ranges[] = {{writes->control, ControlBlock::kSize},
                                {writes->result, writes->length}};
  return RunWithFaultGuard(step, writes, ranges,
                           writes->result ? 2 : 1);
}

// The process's ResultBlock number: drawn at the first hand-off, kept while
// its name is free.
uint32_t result_number = 0;
bool result_number_drawn = false;

// A new ResultBlock of |length| bytes under a name of this process's own,
// drawn anew while names are taken. Holds nothing when none can be made.
SharedMemory CreateResultBlock(size_t length, std::string* name) {
  for (int draw = 0; draw < kResultBlockDraws; ++draw) {
    if (!result_number_drawn || draw > 0) {
      if (!DrawRandomNumber(&result_number))
        return SharedMemory();
      result_number_drawn = true;
    }
    *name = ResultBlock::Name(result_number);
    SharedMemory::CreateResult result;
    SharedMemory block = SharedMemory::Create(*name, length, &result);
    if (result != SharedMemory::CreateResult::kNameTaken)
      return block;
  }
  return SharedMemory();
}

}  // namespace

std::string ResultBlock::Name(uint32_t number) {
  char name[ControlBlock::kResultNameSize];
  const int length = std::snprintf(name, sizeof(name), "Local\\%x", number);
  return std::string(name, static_cast<size_t>(length));
}

bool HandOffResult(const std::string& control_block_name,
                   const CefString& text) {
  SharedMemory control_block = SharedMemory::Open(control_block_name);
  if (!control_block.is_open() || !control_block.Map(ControlBlock::kSize))
    return false;
  SharedWrites writes;
  writes.control = control_block.view();
  if (!RunOnViews(MarkWriting, &writes))
    return false;

  // The UTF-8 length first, so that the block is made at its size and the
  // text converted once, into it.
  const size_t length = Utf8Length(text.c_str(), text.length());
  // No result: only the state byte is written, and there is no wait.
  if (length == 0)
    return RunOnViews(MarkReady, &writes);

  std::string name;
  // The host reads a 32-bit length; a longer text cannot be described.
  SharedMemory result_block = length > UINT32_MAX
                                  ? SharedMemory()
                                  : CreateResultBlock(length, &name);
  if (!result_block.is_open())
    return RunOnViews(MarkReady, &writes);
  // A block that cannot be mapped holds no text, and the wait still runs.
  if (result_block.Map(length)) {
    writes.result = result_block.view();
    writes.text = text.c_str();
    writes.text_length = text.length();
    writes.length = length;
    writes.name = name.c_str();
    writes.name_size = name.size() + 1;
  }
  // Released in reverse order on return: the ResultBlock's view, handle and
  // name, then the ControlBlock's view and handle.
  return RunOnViews(PlaceAndWait, &writes);
}
