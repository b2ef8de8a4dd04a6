// Delivers an evaluation's result text to the waiting host through shared
// memory: the host's ControlBlock carries the signal, a ResultBlock that this
// process creates carries the text.
#ifndef PELK_EVALUATE_HAND_OFF_RESULT_H_
#define PELK_EVALUATE_HAND_OFF_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include <pelk_hostkit/wire_format.h>
#include "include/internal/cef_string.h"

namespace pelk {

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

}  // namespace pelk

#endif  // PELK_EVALUATE_HAND_OFF_RESULT_H_
