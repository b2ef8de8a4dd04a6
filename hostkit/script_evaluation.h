// The host's whole side of one "EvaluateJavaScript" request: create the
// ControlBlock, send the request, wait for StateReady (or the renderer's
// reply) while the host keeps serving the renderer, read the result,
// acknowledge, wait for the reply, release the block.
#ifndef HOSTKIT_SCRIPT_EVALUATION_H_
#define HOSTKIT_SCRIPT_EVALUATION_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hostkit/control_block.h"

namespace hostkit {

struct EvaluationOptions {
  // Written into the state byte once the result was read; nullopt never
  // acknowledges (the renderer then gives up after its own wait).
  std::optional<uint8_t> acknowledgement = 0;
  // Non-empty: send this name and create no block (nothing to poll).
  std::string control_block_name;
  size_t control_block_size = kControlBlockSize;
  // Bound on each wait of the flow.
  std::chrono::milliseconds timeout{30000};
};

// What one pump of the host's message loop saw.
enum class PumpStatus {
  kIdle,     // nothing that ends a wait
  kReplied,  // the renderer's reply to this request arrived
  kFailed,   // the renderer is gone or broke the protocol
};

struct EvaluationOutcome {
  std::string control_block;  // the name that was sent
  bool created = false;       // the block was created by this flow
  bool reached = false;       // the state byte was seen changed
  uint8_t state = 0;          // the state byte when the wait ended
  bool replied = false;
  std::optional<uint8_t> acknowledged;  // the value written, if any
  ResultRead result;
  std::string error;  // a failure of the flow itself (see timed_out/failed)
  bool timed_out = false;
  bool failed = false;  // the pump reported kFailed, or sending failed
};

// |send| delivers the request ([name, script] is the caller's business) for
// the block name given; false when it cannot. |pump| serves the renderer for
// a short while (a millisecond or so) and reports what it saw.
EvaluationOutcome EvaluateScript(
    const EvaluationOptions& options,
    const std::function<bool(const std::string& control_block)>& send,
    const std::function<PumpStatus()>& pump);

}  // namespace hostkit

#endif  // HOSTKIT_SCRIPT_EVALUATION_H_
