// A hostsim scenario: the sub-process to start, the documents to load, how
// prompts are answered, the steps to drive and what must be seen. See
// README.md for the format.
#ifndef TOOLS_HOSTSIM_SCENARIO_H_
#define TOOLS_HOSTSIM_SCENARIO_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cefsim/channel/wire_codec.h"
#include "pelk_hostkit/argument_record.h"
#include "tools/hostsim/async_rules.h"

namespace hostsim {

struct FrameSpec {
  std::u16string name;
  std::u16string parent;  // empty for the main frame
  std::u16string url;
  std::u16string script;
  bool remote = false;
};

struct PromptMode {
  enum class Kind { kEcho, kAnswer, kCancel };
  Kind kind = Kind::kAnswer;
  std::u16string answer;
};

// What a prompt must look like for a rule to answer it; every field given
// must hold.
struct PromptMatch {
  // hostsim's own observation of the frame whose prompt ran; a real host
  // learns only its URL.
  std::optional<std::u16string> frame;
  std::optional<std::u16string> origin_url;
  std::optional<std::u16string> origin_url_prefix;
  std::optional<std::u16string> text;
  std::optional<std::u16string> text_prefix;
  std::optional<std::u16string> text_contains;
  std::optional<bool> sync;  // a synchronous call with a well-formed record
  std::optional<std::vector<pelk_hostkit::RecordValue>> values;
  std::optional<std::vector<pelk_hostkit::RecordValue>> values_prefix;
};

struct PromptRule {
  PromptMatch match;
  PromptMode mode;
};

// One entry of an "expect" list: an event pattern that must match some
// event (or, when |absent|, none), kept as compact JSON.
struct Expectation {
  bool absent = false;
  std::string pattern;
};

struct MessageStep {
  std::u16string frame;
  std::u16string name;
  cefsim::WireValueList args;
  // Set for a shared-memory message: the region's bytes.
  std::optional<std::string> shared;
};
struct LoadStep {
  FrameSpec frame;
};
struct EvaluateStep {
  std::u16string frame;
  std::u16string script;
  std::optional<uint8_t> ack = 0;  // nullopt: never acknowledge
  std::string control_block;       // non-empty: use this name, create none
  size_t control_block_size = 64;
  std::chrono::milliseconds timeout{0};  // 0: the run's bound
};
// The awaited evaluation: "EvaluateJavaScriptAwait" [id, script] to the
// frame, its result written when it comes back.
struct AwaitStep {
  std::u16string frame;
  std::u16string script;
  std::string id;  // the scenario's, or "await-<step>"
  std::chrono::milliseconds timeout{0};  // 0: the run's bound
  bool wait = true;  // the step ends with the result (or its time-out)
};
struct WaitStep {
  int64_t ms = 0;
};
struct ExitStep {
  int32_t code = 0;
};
using Step = std::variant<MessageStep, LoadStep, EvaluateStep, WaitStep,
                          ExitStep, AwaitStep>;

struct Scenario {
  std::string process_type = "renderer";
  std::vector<std::string> args;  // extra command-line arguments
  // Keep Chromium's sandbox: no "--no-sandbox" on the command line.
  bool sandbox = false;
  std::vector<FrameSpec> frames;
  std::vector<PromptRule> prompt_rules;  // the first that matches answers
  std::vector<PromptMode> prompts;  // otherwise used in turn, the last repeats
  // Async calls: "--pelk-async-calls" is among |args|; the first rule that
  // matches a call answers it, else |async_default|.
  bool async_calls = false;
  // hostsim answers calls only for a scenario that says how (any of
  // "async_calls", "async", "async_rules"); otherwise they are plain
  // messages, for a scenario that answers them with its own steps.
  bool answers_async = false;
  std::vector<AsyncRule> async_rules;
  AsyncAnswer async_default;
  std::vector<Step> steps;
  // steps.size() lists: what must be seen during each step.
  std::vector<std::vector<Expectation>> step_expectations;
  std::vector<Expectation> expectations;  // over the whole transcript
};

// Reads and checks the scenario at |path|. False with a one-line |error|
// naming the problem (a missing file, bad JSON, an unknown frame, ...).
bool LoadScenario(const std::string& path, Scenario* scenario,
                  std::string* error);
// The same over JSON text; files named by "script_file" are looked up
// relative to |base_dir|.
bool ParseScenario(const std::string& json_text, const std::string& base_dir,
                   Scenario* scenario, std::string* error);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_SCENARIO_H_
