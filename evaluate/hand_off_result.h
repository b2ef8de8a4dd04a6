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
  // "Local\%x" of |number|; the process id, so that two renderers never
  // share one, and the same name for every request of one process.
  static std::string Name(uint32_t number);
};

// How long the host may take to acknowledge a result.
using pelk_wire::kAcknowledgeSeconds;

// Hands |text| to the host whose ControlBlock is |control_block_name|. False,
// with nothing written, when that block cannot be opened or mapped; true
// otherwise, after the host has acknowledged or the time is up.
bool HandOffResult(const char* control_block_name, const CefString& text);

#endif  // PELK_EVALUATE_HAND_OFF_RESULT_H_
