// Plays the host application's browser process for one sub-process: starts
// it, drives a scenario through the stand-in's channel, answers prompts and
// runs evaluations through the host kit, checks the scenario's
// expectations and writes the transcript, one JSON object per line.
#ifndef TOOLS_HOSTSIM_HOST_SIMULATOR_H_
#define TOOLS_HOSTSIM_HOST_SIMULATOR_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cefsim/channel/messages.h"
#include "tools/hostsim/async_rules.h"
#include "tools/hostsim/scenario.h"
#include "tools/hostsim/send_queue.h"
#include "tools/hostsim/transcript.h"

namespace cefsim {
class SubProcess;
}

namespace hostsim {

// The bytes of a shared-memory message from the sub-process, as its region
// holds them (valid while |message| lives).
std::string_view SharedBytes(const cefsim::SharedFrameMessageMsg& message);

struct RunOptions {
  std::string subprocess;  // the executable to start
  std::chrono::milliseconds timeout{30000};  // bound on each wait
  bool stable = false;       // placeholders for pids, names and times
  size_t max_string = 4096;  // bound on each printed string; 0: none
};

// Exit codes of a run, as the CLI passes them on.
inline constexpr int kRunFinished = 0;
inline constexpr int kRunFailed = 1;
inline constexpr int kBadInput = 2;
inline constexpr int kExpectationFailed = 3;

class HostSimulator {
 public:
  HostSimulator(const Scenario& scenario, const RunOptions& options,
                std::ostream* transcript);
  ~HostSimulator();

  // kRunFinished; kExpectationFailed with one line in |error| for each
  // expectation that failed; or kRunFailed, with the line of what ended the
  // run after those.
  int Run(std::string* error);

 private:
  enum class Wait { kDone, kTimedOut, kClosed };

  bool Fail(std::string message);
  // Queues |message| for the writing thread; false once the channel is
  // known to be closed.
  bool Send(cefsim::HostToChildMessage message);
  // Receives and handles at most one message. False when the channel closed
  // (or broke).
  bool PumpOnce(std::chrono::milliseconds wait);
  // Pumps until |done| holds, the bound passes or the channel closes.
  template <typename Done>
  Wait PumpUntil(Done done, std::chrono::milliseconds bound);
  bool Settle(const std::string& what);
  bool Load(const FrameSpec& frame);
  bool RunStep(const Step& step);
  bool RunEvaluate(const EvaluateStep& step);
  bool RunAwait(const AwaitStep& step);
  bool Finish(bool exit_sent);
  // Keeps a line for each expectation that does not hold; the run goes on.
  bool Check(const std::vector<Expectation>& expectations,
             const std::vector<const std::string*>& events,
             const std::string& where);
  bool CheckStep(size_t index);
  void EndAfterFailure();
  void EmitExit(int code, bool unexpected, bool killed);

  void Handle(const cefsim::ChildToHostMessage& message);
  void HandlePrompt(const cefsim::PromptMsg& prompt);
  // False when the message is not one of these, or not well-formed; it is
  // then written as a plain message event.
  bool HandleAwaitResult(const cefsim::FrameMessageMsg& message);
  bool HandleSharedAwaitResult(const cefsim::SharedFrameMessageMsg& message);
  void EmitAwait(const std::string& id, const std::u16string& frame,
                 const char* form, std::string_view json_text);
  bool HandleAsyncCall(const cefsim::FrameMessageMsg& message);
  // Sends the replies that are due and writes the awaits whose time-out
  // passed.
  void RunTimers();
  // The first time RunTimers has work, if any.
  std::optional<std::chrono::steady_clock::time_point> NextTimer() const;
  // Whether scheduled replies or awaits that may still be answered remain.
  bool TimersPending() const;

  const Scenario& scenario_;
  RunOptions options_;
  Transcript transcript_;
  std::unique_ptr<cefsim::SubProcess> process_;
  std::unique_ptr<SendQueue> send_queue_;
  std::string error_;
  std::vector<std::string> expectation_failures_;
  bool child_gone_ = false;
  bool heard_from_child_ = false;  // any message from the sub-process yet
  bool exit_written_ = false;

  uint32_t next_ping_ = 0;
  bool pong_seen_ = false;
  uint32_t awaited_pong_ = 0;
  size_t prompts_in_turn_ = 0;

  // The evaluation in flight and what the stand-in reported of the
  // renderer's OnProcessMessageReceived for it: hostsim's own observation,
  // which no real host gets.
  bool evaluating_ = false;
  std::u16string evaluating_frame_;
  std::optional<bool> evaluation_handled_;

  // Awaits sent and not answered; one that timed out stays, so that a
  // result after it is known for what it is.
  struct PendingAwait {
    std::u16string frame;
    int step = 0;
    std::chrono::steady_clock::time_point deadline;
    bool timed_out = false;
  };
  std::map<std::string, PendingAwait> awaits_;

  // Async replies waiting for their delay.
  struct ScheduledReply {
    std::u16string frame;
    int32_t id = 0;
    bool fulfilled = false;
    cefsim::WireValue value;  // until it goes into |message|
    nlohmann::json shown;  // the value or message as the transcript prints it
    uint64_t document = 0;  // the frame's document when the call came
    cefsim::ProcessMessageMsg message;  // what goes out
  };
  static cefsim::ProcessMessageMsg AsyncReplyMessage(
      const ScheduledReply& reply, cefsim::WireValue value);
  DueQueue<ScheduledReply> replies_;

  // Each frame's parent and a count of the documents loaded into it (or
  // into a frame above it), so that a reply can tell it comes too late.
  std::map<std::u16string, std::u16string> parents_;
  std::map<std::u16string, uint64_t> documents_;
};

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_HOST_SIMULATOR_H_
