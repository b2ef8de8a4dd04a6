// Delivers an evaluation's result text to the waiting host through shared
// memory: the host's ControlBlock carries the signal, a ResultBlock that this
// process creates carries the text.
#ifndef PELK_EVALUATE_HAND_OFF_RESULT_H_
#define PELK_EVALUATE_HAND_OFF_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "include/internal/cef_string.h"

// The host's 64-byte block. Little-endian, packed.
struct ControlBlock {
  static constexpr size_t kSize = 64;
  // One byte: StateWriting, StateReady, or the host's value.
  static constexpr size_t kStateOffset = 0;
  // Unsigned 32-bit byte count of the text in the ResultBlock.
  static constexpr size_t kResultLengthOffset = 1;
  // The ResultBlock's name, ended by a NUL.
  static constexpr size_t kResultNameOffset = 5;
  static constexpr size_t kResultNameSize = kSize - kResultNameOffset;
};

// The mapping that holds the UTF-8 text, sized to it exactly, with no NUL.
struct ResultBlock {
  // "Local\%x" of |number|. The number is drawn at random, once per process
  // and again whenever its name is taken, so that no other process can
  // foresee the name and have it ready; the block is only ever one this
  // process created.
  static std::string Name(uint32_t number);
};

// How many numbers a hand-off draws before it gives up on a ResultBlock.
constexpr int kResultBlockDraws = 16;

constexpr uint8_t StateWriting = 1;
constexpr uint8_t StateReady = 2;

// How long the host may take to acknowledge a result.
constexpr int kAcknowledgeSeconds = 15;

// Hands |text| to the host whose ControlBlock is |control_block_name|. False,
// with nothing written, when that block cannot be opened or mapped (a name
// with an embedded NUL included), and also when the block is taken away
// (shrunk) under the hand-off; true otherwise, after the host has
// acknowledged or the time is up.
bool HandOffResult(const std::string& control_block_name,
                   const CefString& text);

#endif  // PELK_EVALUATE_HAND_OFF_RESULT_H_
