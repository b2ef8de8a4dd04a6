// Plays the host application's browser process for one sub-process: starts
// it, drives a scenario through the stand-in's channel and writes the
// transcript, one JSON object per line.
#ifndef TOOLS_HOSTSIM_HOST_SIMULATOR_H_
#define TOOLS_HOSTSIM_HOST_SIMULATOR_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "cefsim/channel/messages.h"
#include "hostkit/script_evaluation.h"
#include "tools/hostsim/scenario.h"

namespace cefsim {
class SubProcess;
}

namespace hostsim {

struct RunOptions {
  std::string subprocess;  // the executable to start
  std::chrono::milliseconds timeout{30000};  // bound on each wait
};

// Exit codes of a run, as the CLI passes them on.
inline constexpr int kRunFinished = 0;
inline constexpr int kRunFailed = 1;
inline constexpr int kBadInput = 2;

class HostSimulator {
 public:
  HostSimulator(const Scenario& scenario, const RunOptions& options,
                std::ostream* transcript);
  ~HostSimulator();

  // kRunFinished, or kRunFailed with a one-line |error|.
  int Run(std::string* error);

 private:
  enum class Wait { kDone, kTimedOut, kClosed };

  bool Fail(std::string message);
  void Emit(const std::string& line);
  bool Send(const cefsim::HostToChildMessage& message);
  // Receives and handles at most one message. False when the channel closed
  // (or broke); |received| tells whether something was handled.
  bool PumpOnce(std::chrono::milliseconds wait, bool* received = nullptr);
  // Pumps until |done| holds, the bound passes or the channel closes.
  template <typename Done>
  Wait PumpUntil(Done done, std::chrono::milliseconds bound);
  bool Settle(const std::string& what);
  bool Load(const FrameSpec& frame);
  bool RunStep(const Step& step);
  bool RunEvaluate(const EvaluateStep& step);
  bool Finish(bool exit_sent);

  void Handle(const cefsim::ChildToHostMessage& message);
  void HandlePrompt(const cefsim::PromptMsg& prompt);

  const Scenario& scenario_;
  RunOptions options_;
  std::ostream* transcript_;
  std::unique_ptr<cefsim::SubProcess> process_;
  std::string error_;
  bool child_gone_ = false;

  uint32_t next_ping_ = 0;
  bool pong_seen_ = false;
  uint32_t awaited_pong_ = 0;
  size_t prompts_answered_ = 0;

  // The evaluation in flight, whose reply ends its wait.
  bool evaluating_ = false;
  std::u16string evaluating_frame_;
  bool evaluation_replied_ = false;
  bool evaluation_result_ = false;
};

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_HOST_SIMULATOR_H_
