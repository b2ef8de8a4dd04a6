/*
 * Runs one script request from start to finish inside a single call, in two waits that fill one
 * outcome. The first polls the state byte and pumps until the result is ready or the reply has
 * come. A ready result is read and acknowledged, then the second wait pumps until the reply. A
 * block created here lives until the return, on failures too.
 */
#include "hostkit/script_evaluation.h"

#include <memory>

namespace hostkit {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

EvaluationOutcome EvaluateScript(
    const EvaluationOptions& options,
    const std::function<bool(const std::string& control_block)>& send,
    const std::function<PumpStatus()>& pump) {
  EvaluationOutcome outcome;
  std::unique_ptr<ControlBlock> block;
  if (options.control_block_name.empty()) {
    block = ControlBlock::Create(&outcome.error, options.control_block_size);
    if (!block) {
      outcome.failed = true;
      return outcome;
    }
    outcome.control_block = block->name();
    outcome.created = true;
  } else {
    outcome.control_block = options.control_block_name;
  }

  if (!send(outcome.control_block)) {
    outcome.failed = true;
    outcome.error = "cannot send the request";
    return outcome;
  }

  auto observe = [&] {
    if (!block) return;
    outcome.state = block->ReadState();
    if (outcome.state != 0) outcome.reached = true;
  };
  auto pump_once = [&] {
    switch (pump()) {
      case PumpStatus::kIdle:
        return true;
      case PumpStatus::kReplied:
        outcome.replied = true;
        return true;
      case PumpStatus::kFailed:
        outcome.failed = true;
        outcome.error = "the renderer went away during the request";
        return false;
    }
    return false;
  };

  // Until the result is ready, or the renderer has answered without one.
  Clock::time_point deadline = Clock::now() + options.timeout;
  // The block is read before the clock, so a result already there when time runs out still counts.
  // Without a block the state stays 0 and only the reply ends this wait.
  for (;;) {
    observe();
    if (outcome.state == kStateReady || outcome.replied) break;
    if (Clock::now() >= deadline) {
      outcome.timed_out = true;
      outcome.error = "timed out waiting for the result";
      return outcome;
    }
    if (!pump_once()) return outcome;
  }

  if (outcome.state == kStateReady) {
    // Read before acknowledging: the acknowledgement ends the renderer's wait, after which it may
    // release the ResultBlock.
    outcome.result = block->ReadResult();
    if (options.acknowledgement) {
      block->WriteState(*options.acknowledgement);
      outcome.acknowledged = options.acknowledgement;
    }
  }

  // A fresh deadline: at the default 30 s per wait, the call can last about 60 s.
  deadline = Clock::now() + options.timeout;
  while (!outcome.replied) {
    if (Clock::now() >= deadline) {
      outcome.timed_out = true;
      outcome.error = "timed out waiting for the renderer's reply";
      return outcome;
    }
    if (!pump_once()) return outcome;
  }
  return outcome;
}

}  // namespace hostkit
