#include "evaluate/hand_off_result.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "text/utf16_to_utf8.h"
#include "platform/fault_guard.h"
#include "platform/random.h"
#include "platform/shared_memory.h"
#include "platform/thread.h"

namespace pelk {

namespace {

using pelk_wire::ControlBlock;
using pelk_wire::kAcknowledgeSeconds;
using pelk_wire::StateAbandoned;
using pelk_wire::StateFailed;
using pelk_wire::StatePlacing;
using pelk_wire::StateReady;
using pelk_wire::StateWithdrawn;
using pelk_wire::StateWriting;

// The state byte as it lies in the shared view, never a cached copy. What
// is written before a change of state is visible before it (release), and
// every look loads it afresh (acquire).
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
  uint8_t* result = nullptr;  // the ResultBlock's view, once there is one
  const char16_t* text = nullptr;
  size_t text_length = 0;  // in UTF-16 units
  size_t length = 0;       // in UTF-8 bytes
  const char* name = nullptr;  // with its NUL, at most 59 bytes
  size_t name_size = 0;
  uint8_t from = 0;  // the state a step expects (and leaves, when it fails)
  uint8_t to = 0;
  bool moved = false;  // the step changed the state: the host had not
};

// Changes the state from |from| to |to| unless the host wrote in between:
// then the host has abandoned the request (or, at StateReady, acknowledged
// it), and the byte keeps the host's value.
void Move(void* writes) {
  SharedWrites* w = static_cast<SharedWrites*>(writes);
  uint8_t expected = w->from;
  w->moved = StateByte(w->control).compare_exchange_strong(
      expected, w->to, std::memory_order_acq_rel, std::memory_order_acquire);
  // The host sleeps until a state it waits for: the last of the hand-off.
  if (w->moved && (w->to == StateReady || w->to == StateFailed ||
                   w->to == StateWithdrawn))
    WakeByteWaiters(w->control + ControlBlock::kStateOffset);
}

// The first write: StateWriting over whatever the host left, unless that is
// StateAbandoned.
void Claim(void* writes) {
  SharedWrites* w = static_cast<SharedWrites*>(writes);
  std::atomic_ref<uint8_t> state = StateByte(w->control);
  uint8_t seen = state.load(std::memory_order_acquire);
  w->moved = false;
  while (seen != StateAbandoned) {
    if (state.compare_exchange_weak(seen, StateWriting,
                                    std::memory_order_acq_rel,
                                    std::memory_order_acquire)) {
      w->moved = true;
      return;
    }
  }
}

// Names the ResultBlock in the fields, then says so: from here on a host
// that gives up can find what this process is about to create.
void Name(void* writes) {
  SharedWrites* w = static_cast<SharedWrites*>(writes);
  PutUint32(w->control + ControlBlock::kResultLengthOffset,
            static_cast<uint32_t>(w->length));
  std::memcpy(w->control + ControlBlock::kResultNameOffset, w->name,
              w->name_size);
  w->from = StateWriting;
  w->to = StatePlacing;
  Move(writes);
}

// Converts the text straight into the view, with no copy of its own on the
// way, then publishes it.
void Place(void* writes) {
  SharedWrites* w = static_cast<SharedWrites*>(writes);
  WriteUtf8(w->text, w->text_length, w->result);
  w->from = StatePlacing;
  w->to = StateReady;
  Move(writes);
}

// How the renderer waits for the acknowledgement: polls without pause for
// kSpin (a host on another core answers within microseconds), then sleeps
// until the host's wake, at most kFirstSleep doubling to kMaxSleep at a
// time (a host that does not wake is still seen). Where there is no such
// wake, it yields until kYield, so that a host sharing this core gets it,
// then sleeps as long.
constexpr auto kSpin = std::chrono::microseconds(20);
constexpr auto kYield = std::chrono::microseconds(2000);
constexpr unsigned kFirstSleep = 50;
constexpr unsigned kMaxSleep = 1000;
constexpr int kPollsPerClockRead = 64;

// Waits while the host leaves the byte at StateReady, for at most
// kAcknowledgeSeconds; then takes the result back, unless the host answered
// at the last moment. |moved| tells that it did.
void WaitForHost(void* writes) {
  SharedWrites* w = static_cast<SharedWrites*>(writes);
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::seconds(kAcknowledgeSeconds);
  unsigned sleep = kFirstSleep;
  w->moved = false;
  for (;;) {
    for (int i = 0; i < kPollsPerClockRead; ++i)
      if (StateByte(w->control).load(std::memory_order_acquire) != StateReady)
        return;
    const auto age = std::chrono::steady_clock::now() - start;
    if (age >= limit) {
      w->from = StateReady;
      w->to = StateWithdrawn;
      Move(writes);
      return;
    }
    if (age < kSpin) continue;
    if (!WaitWhileByteIs(w->control + ControlBlock::kStateOffset, StateReady,
                         sleep)) {
      if (age < kYield) {
        YieldToOtherThreads();
        continue;
      }
      SleepMicroseconds(sleep);
    }
    sleep = sleep * 2 < kMaxSleep ? sleep * 2 : kMaxSleep;
  }
}

// The text could not be placed: the length that was not, no name, then
// StateFailed over |from|.
void Fail(void* writes) {
  SharedWrites* w = static_cast<SharedWrites*>(writes);
  PutUint32(w->control + ControlBlock::kResultLengthOffset,
            static_cast<uint32_t>(w->length));
  w->control[ControlBlock::kResultNameOffset] = '\0';
  w->to = StateFailed;
  Move(writes);
}

void EmptyName(void* writes) {
  SharedWrites* w = static_cast<SharedWrites*>(writes);
  w->control[ControlBlock::kResultNameOffset] = '\0';
}

// Runs |step| on the ControlBlock's view and, when there is one, the
// ResultBlock's. False when either faulted.
bool RunOnViews(void (*step)(void*), SharedWrites* writes) {
  const MemoryRange ranges[] = {{writes->control, ControlBlock::kSize},
                                {writes->result, writes->length}};
  return RunWithFaultGuard(step, writes, ranges, writes->result ? 2 : 1);
}

// Ends the hand-off at StateFailed from |from|. False when the ControlBlock
// faulted.
bool Failed(SharedWrites* writes, uint8_t from) {
  writes->result = nullptr;
  writes->from = from;
  return RunOnViews(Fail, writes);
}

// A fresh number for every hand-off: no name serves two requests, so a
// host that reads late can never find a later request's text.
bool DrawName(std::string* name) {
  uint32_t number = 0;
  if (!DrawRandomNumber(&number))
    return false;
  *name = ResultBlock::Name(number);
  return true;
}

}  // namespace

std::string ResultBlock::Name(uint32_t number) {
  char name[ControlBlock::kResultNameSize];
  const int length = std::snprintf(name, sizeof(name), "Local\\%x", number);
  return std::string(name, static_cast<size_t>(length));
}

namespace {

// The hand-off of |text|, or of a failure to make one when it is null.
bool HandOff(const std::string& control_block_name, const CefString* text) {
  KeepFaultGuardInFront();
  SharedMemory control_block = SharedMemory::Open(control_block_name);
  if (!control_block.is_open() || !control_block.Map(ControlBlock::kSize))
    return false;
  SharedWrites writes;
  writes.control = control_block.view();
  if (!RunOnViews(Claim, &writes))
    return false;
  if (!writes.moved)
    return true;  // given up before this process got here: nothing to do
  if (!text)
    return Failed(&writes, StateWriting);

  // The UTF-8 length first, so that the block is made at its size and the
  // text converted once, into it.
  const size_t length = Utf8Length(text->c_str(), text->length());
  // No result: only the state byte is written, and there is no wait.
  if (length == 0) {
    writes.from = StateWriting;
    writes.to = StateReady;
    return RunOnViews(Move, &writes);
  }
  // The host reads a 32-bit length; a longer text cannot be described.
  writes.length = length > UINT32_MAX ? UINT32_MAX : length;
  if (length > UINT32_MAX)
    return Failed(&writes, StateWriting);

  // The name stands in the ControlBlock (StatePlacing) before the object
  // exists, so that whatever this process leaves when it dies is findable.
  std::string name;
  SharedMemory result_block;
  for (int draw = 0; draw < kResultBlockDraws; ++draw) {
    if (!DrawName(&name))
      return Failed(&writes, StateWriting);
    writes.name = name.c_str();
    writes.name_size = name.size() + 1;
    if (!RunOnViews(Name, &writes))
      return false;
    if (!writes.moved)
      return true;  // abandoned: nothing made
    SharedMemory::CreateResult result;
    result_block = SharedMemory::Create(name, length, &result);
    if (result != SharedMemory::CreateResult::kNameTaken)
      break;
    // Someone else's object: back to StateWriting before the next name, so
    // that a host never takes that object for this process's.
    writes.from = StatePlacing;
    writes.to = StateWriting;
    if (!RunOnViews(Move, &writes))
      return false;
    if (!writes.moved)
      return true;
  }
  if (!result_block.is_open() || !result_block.Map(length)) {
    // Every name taken (back at StateWriting), or no object or no view for
    // the text; the object's name goes before the failure shows.
    const uint8_t state = result_block.is_open() || writes.to == StatePlacing
                              ? StatePlacing
                              : StateWriting;
    result_block = SharedMemory();
    return Failed(&writes, state);
  }
  writes.result = result_block.view();
  writes.text = text->c_str();
  writes.text_length = text->length();
  if (!RunOnViews(Place, &writes)) {
    // The ControlBlock or the ResultBlock went away under the writes.
    result_block = SharedMemory();
    return Failed(&writes, StatePlacing);
  }
  if (!writes.moved)
    return true;  // abandoned while placing: the block goes with its name
  writes.result = nullptr;  // the wait touches the ControlBlock only
  if (!RunOnViews(WaitForHost, &writes))
    return false;
  if (writes.moved) {
    // Withdrawn: the name goes first, then the field that held it.
    result_block = SharedMemory();
    return RunOnViews(EmptyName, &writes);
  }
  // Released in reverse order on return: the ResultBlock's view, handle and
  // name, then the ControlBlock's view and handle.
  return true;
}

}  // namespace

bool HandOffResult(const std::string& control_block_name,
                   const CefString& text) {
  return HandOff(control_block_name, &text);
}

bool HandOffFailure(const std::string& control_block_name) {
  return HandOff(control_block_name, nullptr);
}

}  // namespace pelk
