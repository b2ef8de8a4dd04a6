// Delivers an evaluation's result text to the waiting host through shared
// memory: the host's ControlBlock carries the signal, a ResultBlock that this
// process creates carries the text.
#ifndef PELK_EVALUATE_HAND_OFF_RESULT_H_
#define PELK_EVALUATE_HAND_OFF_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostkit/include/pelk_hostkit/wire_format.h"
#include "include/internal/cef_string.h"

// The host's 64-byte block and the state values, as the wire format lays
// them out.
using pelk_wire::ControlBlock;
using pelk_wire::StateReady;
using pelk_wire::StateWriting;

// The mapping that holds the UTF-8 text, sized to it exactly, with no NUL.
struct ResultBlock {
  // "Local\%x" of |number|. The number is drawn at random for every
  // hand-off, and again whenever its name is taken, so that no other
  // process can foresee the name and have it ready, and no name serves two
  // requests; the block is only ever one this process created.
  static std::string Name(uint32_t number);
};

// How many numbers a hand-off draws before it gives up on a ResultBlock.
constexpr int kResultBlockDraws = 16;

// How long the host may take to acknowledge a result.
using pelk_wire::kAcknowledgeSeconds;

// Hands |text| to the host whose ControlBlock is |control_block_name|. False,
// with nothing written, when that block cannot be opened or mapped (a name
// with an embedded NUL included), and also when the block is taken away
// (shrunk) under the hand-off; true otherwise: after the host has
// acknowledged, after the time is up (StateWithdrawn), when the host had
// given up (StateAbandoned), or when the text could not be placed
// (StateFailed).
bool HandOffResult(const std::string& control_block_name,
                   const CefString& text);

// Tells the host that no result text could be made: StateFailed with a
// length of 0. The same results as HandOffResult.
bool HandOffFailure(const std::string& control_block_name);

#endif  // PELK_EVALUATE_HAND_OFF_RESULT_H_
