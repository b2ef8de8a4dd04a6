/*
 * Plays the browser's side of one scenario against a launched sub-process, sending it the steps
 * and writing what comes back to the transcript as events. Run drives it: it settles, checks the
 * step before and runs the next, and at the end Finish or EndAfterFailure closes the transcript.
 * Messages arrive through PumpOnce, which passes them to Handle and also fires the due timers
 * (delayed async replies and await time-outs), so waiting for the sub-process's messages has to go
 * through it. The wait for an evaluation runs on a second thread, so that this one can keep
 * pumping.
 */
#include "tools/hostsim/host_simulator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <type_traits>
#include <utility>

#include "cefsim/channel/channel_protocol.h"
#include "cefsim/channel/mojo_message_size.h"
#include "cefsim/channel/wire_codec.h"
#include "cefsim/host/sub_process.h"
#include "pelk_hostkit/async_call.h"
#include "pelk_hostkit/await_outcome.h"
#include "pelk_hostkit/evaluation_request.h"
#include "pelk_hostkit/message_size.h"
#include "pelk_hostkit/sync_prompt.h"
#include "pelk_hostkit/wire_format.h"
#include "tools/hostsim/await_result.h"
#include "tools/hostsim/expectations.h"
#include "tools/hostsim/json_writer.h"
#include "tools/hostsim/missing_libraries.h"
#include "tools/hostsim/sha256.h"
#include "tools/hostsim/wire_json.h"

namespace hostsim {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int32_t kBrowserId = 1;
// An outcome text longer than this is written as its digest only: a
// transcript line of many megabytes helps no one.
constexpr size_t kPrintedOutcomeBytes = 1 << 20;

// Widens each char to one UTF-16 unit without decoding, so |text| must be ASCII: a two-byte UTF-8
// letter would come out as two units.
std::u16string Ascii16(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

void WriteWireValue(const cefsim::WireValue& value, JsonWriter* json);

void WriteWireValues(const cefsim::WireValueList& values, JsonWriter* json) {
  json->BeginArray();
  for (const cefsim::WireValue& value : values)
    WriteWireValue(value, json);
  json->EndArray();
}

// One argument as a step gives it: {"int": 7}, {"list": [...]},
// {"dict": {"key": {...}}}.
void WriteWireValue(const cefsim::WireValue& value, JsonWriter* json) {
  json->BeginObject();
  std::visit(
      [json](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          json->Key("null").Null();
        } else if constexpr (std::is_same_v<T, bool>) {
          json->Key("bool").Bool(v);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          json->Key("int").Int(v);
        } else if constexpr (std::is_same_v<T, double>) {
          json->Key("double").Double(v);
        } else if constexpr (std::is_same_v<T, std::u16string>) {
          json->Key("string").String(v);
        } else if constexpr (std::is_same_v<T,
                                            cefsim::WireBox<cefsim::WireList>>) {
          json->Key("list");
          WriteWireValues(v->items, json);
        } else {
          // What is left is the dict. An alternative added to WireValue without a branch of its
          // own would land here too, and fail to compile unless it has |entries|.
          json->Key("dict").BeginObject();
          for (const auto& [key, entry] : v->entries) {
            json->Key(key);
            WriteWireValue(entry, json);
          }
          json->EndObject();
        }
      },
      value);
  json->EndObject();
}

void WriteRecordValues(const std::vector<pelk_hostkit::RecordValue>& values,
                       JsonWriter* json) {
  json->BeginArray();
  for (const pelk_hostkit::RecordValue& value : values) {
    json->BeginObject();
    std::visit(
        [json](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            json->Key("bool").Bool(v);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            json->Key("int").Int(v);
          } else if constexpr (std::is_same_v<T, double>) {
            json->Key("double").Double(v);
          } else {
            json->Key("string").Utf8(v);
          }
        },
        value);
    json->EndObject();
  }
  json->EndArray();
}

// Doubles by value, NaN equal to NaN, so that a rule can name any value a
// page can send.
bool SameValue(const pelk_hostkit::RecordValue& a,
               const pelk_hostkit::RecordValue& b) {
  // Values of different types differ even when their numbers agree: the int 1 is not the double
  // 1.0. The check also makes the std::get on |b| below valid, as both then hold the same
  // alternative.
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    return (std::isnan(*x) && std::isnan(y)) || *x == y;
  }
  return a == b;
}

// |prefix| lets |values| run on past |wanted|: [1, 2, 3] matches a wanted [1, 2] as a prefix only,
// and an empty |wanted| is a prefix of any list. The length check keeps values[i] in range.
bool SameValues(const std::vector<pelk_hostkit::RecordValue>& values,
                const std::vector<pelk_hostkit::RecordValue>& wanted,
                bool prefix) {
  if (prefix ? values.size() < wanted.size() : values.size() != wanted.size())
    return false;
  for (size_t i = 0; i < wanted.size(); ++i)
    if (!SameValue(values[i], wanted[i])) return false;
  return true;
}

// Each condition that the rule sets must hold, and a rule that sets none matches any prompt.
// |decoded| is the same prompt read as a sync call, passed in so that it is decoded once for all
// the rules.
bool RuleMatches(const PromptMatch& m, const cefsim::PromptMsg& prompt,
                 const pelk_hostkit::SyncPrompt& decoded) {
  const std::u16string& text = prompt.message;
  if (m.frame && *m.frame != prompt.frame) return false;
  if (m.origin_url && *m.origin_url != prompt.origin_url) return false;
  if (m.origin_url_prefix &&
      prompt.origin_url.compare(0, m.origin_url_prefix->size(),
                                *m.origin_url_prefix))
    return false;
  if (m.text && *m.text != text) return false;
  if (m.text_prefix && text.compare(0, m.text_prefix->size(), *m.text_prefix))
    return false;
  if (m.text_contains && text.find(*m.text_contains) == std::u16string::npos)
    return false;
  if (m.sync && *m.sync != decoded.ok()) return false;
  // A prompt that did not decode has no values to compare, so a rule that asks for values cannot
  // match it.
  if (m.values &&
      !(decoded.ok() && SameValues(decoded.record.values, *m.values, false)))
    return false;
  if (m.values_prefix &&
      !(decoded.ok() &&
        SameValues(decoded.record.values, *m.values_prefix, true)))
    return false;
  return true;
}

const char* StepKind(const Step& step) {
  static constexpr const char* kKinds[] = {"message", "load", "evaluate",
                                           "wait",    "exit", "await"};
  // The names must stay in the order of Step's alternatives, since the variant's index picks them.
  return kKinds[step.index()];
}

// What the host learnt of one evaluation, gathered on the thread that
// waited for it.
struct EvaluationSeen {
  pelk_hostkit::EvaluationRequest::Status status =
      pelk_hostkit::EvaluationRequest::Status::kPending;
  bool has_result = false;
  std::string text;
  uint32_t length = 0;
  std::string result_block;
  std::string error;
  std::optional<uint8_t> acknowledged;
  std::optional<uint8_t> abandoned;  // the state that the abandonment replaced
  bool late = false;  // the renderer got there after the time-out
};

// The wait of one request, as a host runs it off its prompt thread: wait,
// take the text, acknowledge at once so that the renderer is free again; on
// a time-out, give the request up at once, so that the renderer stops too.
EvaluationSeen AwaitEvaluation(pelk_hostkit::EvaluationRequest& request,
                               milliseconds timeout,
                               std::optional<uint8_t> ack) {
  using Status = pelk_hostkit::EvaluationRequest::Status;
  EvaluationSeen seen;
  seen.status = request.Wait(timeout);
  if (seen.status == Status::kFailed) seen.error = request.error();
  // |abandoned| stays empty unless Abandon succeeds, and the event then prints null for both
  // "abandoned" and "late".
  if (seen.status == Status::kTimedOut && request.Abandon()) {
    seen.abandoned = request.abandoned();
    seen.late = request.late();
  }
  if (seen.status != Status::kReady)
    return seen;
  // The result is copied out before Acknowledge, which lets the renderer go on; the event is
  // written from these copies later.
  seen.text = request.CopyText();
  seen.error = request.error();
  seen.has_result = request.has_result();
  seen.length = request.result_length();
  seen.result_block = request.result_block_name();
  if (ack && request.Acknowledge(*ack)) seen.acknowledged = ack;
  return seen;
}

}  // namespace

// A view into the region, not a copy: it is good only while the region lives. A message without a
// region reads as empty.
std::string_view SharedBytes(const cefsim::SharedFrameMessageMsg& message) {
  if (!message.region)
    return {};
  return std::string_view(reinterpret_cast<const char*>(message.region->memory()),
                          message.region->size());
}

HostSimulator::HostSimulator(const Scenario& scenario,
                             const RunOptions& options,
                             std::ostream* transcript)
    : scenario_(scenario),
      options_(options),
      transcript_(transcript, {options.stable, options.max_string}) {}

HostSimulator::~HostSimulator() {
  // The sub-process has ended (or been killed) by now, so that what is
  // still queued fails at once rather than waiting for a reader.
  send_queue_.reset();
}

// Keeps the first message only, as the later ones may just follow from it, and returns false so
// that a caller can fail and return in one line.
bool HostSimulator::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool HostSimulator::Send(cefsim::HostToChildMessage message) {
  // Mojo's CHECK in the browser process, which hostsim plays: the sender of
  // a message of 128 MiB or more dies on the spot. The transcript so far is
  // out already (each line is flushed).
  const size_t bytes = cefsim::MojoBytesOf(message);
  if (cefsim::ExceedsMojoLimit(bytes)) {
    std::cerr << "hostsim: a message of " << bytes
              << " bytes reaches Chromium's limit of "
              << cefsim::kMojoMessageLimit
              << " bytes; the browser process aborts" << std::endl;
    std::abort();
  }
  if (send_queue_->Push(std::move(message))) return true;
  // From here on RunTimers sends no more replies, and EndAfterFailure gives the sub-process time
  // to exit before it kills it.
  child_gone_ = true;
  return Fail("cannot send to the sub-process: the channel is closed");
}

// One turn of the loop: fires the due timers, waits at most |wait| for one message and handles it.
// Returns false only when the channel has closed and no message came with that; a wait that ends
// with nothing returns true.
bool HostSimulator::PumpOnce(milliseconds wait) {
  RunTimers();
  // The wait is cut short for the next timer. Rounding up matters: with 12.3 ms to go and a |wait|
  // of 50 it becomes 13, while rounding down would wake too early and then spin on waits of 0
  // during the last fraction. A timer already past gives 0.
  if (const auto next = NextTimer()) {
    const auto until = std::chrono::ceil<milliseconds>(*next - Clock::now());
    wait = std::clamp(until, milliseconds(0), wait);
  }
  bool closed = false;
  std::optional<cefsim::ChildToHostMessage> message =
      process_->Receive(wait, &closed);
  if (message) {
    Handle(*message);
    // Handle may just have queued a reply without a delay, which goes out here rather than a turn
    // later.
    RunTimers();
    return true;
  }
  if (closed) {
    child_gone_ = true;
    return false;
  }
  return true;
}

// |done| is asked before the time is looked at, so a condition that already holds gives kDone even
// with a bound of 0. A |done| that is never true makes this a plain wait that still serves the
// sub-process, as the wait step and Finish use it.
template <typename Done>
HostSimulator::Wait HostSimulator::PumpUntil(Done done, milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Wait::kTimedOut;
    // Slices of at most 50 ms let |done| see what the timers change while no message comes, such
    // as an await that has timed out.
    if (!PumpOnce(std::min(left, milliseconds(50)))) return Wait::kClosed;
  }
  return Wait::kDone;
}

// A round trip: sends a ping with a new number and pumps until the pong with that number is in.
// Messages that arrive ahead of the pong have been handled by then, which is why a step is checked
// after settling.
bool HostSimulator::Settle(const std::string& what) {
  awaited_pong_ = ++next_ping_;
  pong_seen_ = false;
  if (!Send(cefsim::PingMsg{awaited_pong_})) return false;
  switch (PumpUntil([this] { return pong_seen_; }, options_.timeout)) {
    case Wait::kDone:
      return true;
    case Wait::kTimedOut:
      return Fail("timed out waiting for the sub-process to settle " + what);
    case Wait::kClosed:
      return Fail("the sub-process closed the channel " + what +
                  " (it ended or sent a malformed message)");
  }
  return false;
}

// documents_ counts the loads that touched each frame, so that RunTimers can tell when a reply's
// document has been replaced. A known frame that is loaded again without a parent keeps the parent
// it had.
bool HostSimulator::Load(const FrameSpec& frame) {
  // The new document replaces the frame's and every frame's below it.
  if (!frame.parent.empty() || !parents_.count(frame.name))
    parents_[frame.name] = frame.parent;
  // Follows each known frame up through its parents; meeting the loaded frame on the way means
  // that this one's document goes too. With "b" inside "a" inside "main", loading "a" raises the
  // counts of "a" (met at once) and "b" (met one step up), but not that of "main".
  for (const auto& entry : parents_) {
    for (auto at = parents_.find(entry.first); at != parents_.end();
         at = parents_.find(at->second)) {
      if (at->first == frame.name) {
        ++documents_[entry.first];
        break;
      }
    }
  }
  cefsim::LoadDocumentMsg load;
  load.browser = kBrowserId;
  load.frame = frame.name;
  load.parent = frame.parent;
  load.url = frame.url;
  load.script = frame.script;
  load.remote = frame.remote;
  return Send(std::move(load));
}

void HostSimulator::Handle(const cefsim::ChildToHostMessage& message) {
  // EndAfterFailure reads this to tell a sub-process that never started properly from one that
  // ended later.
  heard_from_child_ = true;
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, cefsim::StartedMsg>) {
          JsonWriter json = transcript_.Begin("started");
          json.Key("pid");
          transcript_.Pid(json, process_->pid());
          json.Key("command_line").BeginArray();
          // The stand-in's channel switch carries handle numbers, which on
          // Windows differ from run to run.
          const std::u16string channel =
              Ascii16("--") + Ascii16(cefsim::kChannelSwitch) + u"=";
          for (const std::u16string& arg : m.command_line) {
            if (options_.stable && arg.rfind(channel, 0) == 0)
              json.String(channel + u"<channel>");
            else
              json.String(arg);
          }
          json.EndArray();
          transcript_.Emit(json);
        } else if constexpr (std::is_same_v<T, cefsim::FrameMessageMsg>) {
          // A result for an await the scenario made and an async call it answers get events of
          // their own. What both functions turn down, such as an await result with an unknown id,
          // is printed as a plain message.
          if (HandleAwaitResult(m) || HandleAsyncCall(m)) return;
          JsonWriter json = transcript_.Begin("message");
          json.Key("frame").String(m.frame);
          json.Key("name").String(m.name);
          json.Key("args");
          WriteWireValues(m.args, &json);
          transcript_.Emit(json);
        } else if constexpr (std::is_same_v<T, cefsim::SharedFrameMessageMsg>) {
          if (HandleSharedAwaitResult(m)) return;
          JsonWriter json = transcript_.Begin("message");
          json.Key("frame").String(m.frame);
          json.Key("name").String(m.name);
          const std::string_view bytes = SharedBytes(m);
          json.Key("shared").BeginObject();
          json.Key("bytes").Int(static_cast<int64_t>(bytes.size()));
          json.Key("sha256").Utf8(Sha256Hex(bytes));
          json.EndObject();
          transcript_.Emit(json);
        } else if constexpr (std::is_same_v<T, cefsim::PromptMsg>) {
          HandlePrompt(m);
        } else if constexpr (std::is_same_v<T, cefsim::HandledMsg>) {
          JsonWriter json = transcript_.Begin("handled");
          json.Key("frame").String(m.frame);
          json.Key("name").String(m.name);
          json.Key("result").Bool(m.result);
          transcript_.Emit(json);
          // Only the first report for the frame being evaluated counts; RunEvaluate resets the
          // field before it sends its request.
          if (evaluating_ && !evaluation_handled_ &&
              m.name == Ascii16(pelk_wire::kEvaluateMessageName) &&
              m.frame == evaluating_frame_)
            evaluation_handled_ = m.result;
        } else if constexpr (std::is_same_v<T, cefsim::PongMsg>) {
          if (m.sequence == awaited_pong_) pong_seen_ = true;
        } else if constexpr (std::is_same_v<T, cefsim::UncaughtErrorMsg>) {
          JsonWriter json = transcript_.Begin("uncaught");
          json.Key("frame").String(m.frame);
          json.Key("message").String(m.message);
          transcript_.Emit(json);
        } else if constexpr (std::is_same_v<T, cefsim::ConsoleMsg>) {
          JsonWriter json = transcript_.Begin("console");
          json.Key("frame").String(m.frame);
          json.Key("level").String(m.level);
          json.Key("text").String(m.text);
          transcript_.Emit(json);
        }
      },
      message);
}

// The first rule that matches decides the answer. Without one the scenario's prompts are taken in
// turn, and without those either, the default mode stands.
void HostSimulator::HandlePrompt(const cefsim::PromptMsg& prompt) {
  // What a real host's OnJSDialog gets: the message, the default text and
  // the origin URL.
  const pelk_hostkit::SyncPrompt decoded = pelk_hostkit::DecodeSyncPrompt(
      std::u16string_view(prompt.message),
      std::u16string_view(prompt.default_text));

  PromptMode mode;  // the default: answer with the empty text
  std::optional<size_t> rule;
  for (size_t i = 0; i < scenario_.prompt_rules.size() && !rule; ++i) {
    if (RuleMatches(scenario_.prompt_rules[i].match, prompt, decoded)) {
      rule = i;
      mode = scenario_.prompt_rules[i].mode;
    }
  }
  // Only prompts that no rule took move the turn on, and the last entry serves those that follow:
  // with two entries, such prompts get entry 0, then 1, then 1 again.
  if (!rule && !scenario_.prompts.empty()) {
    mode = scenario_.prompts[std::min(prompts_in_turn_,
                                      scenario_.prompts.size() - 1)];
    ++prompts_in_turn_;
  }

  cefsim::PromptReplyMsg reply;
  switch (mode.kind) {
    case PromptMode::Kind::kEcho:
      reply.answered = true;
      // A decoded sync call is echoed as the JSON list of its values with their types, the int 7
      // as {"int": 7}; any other prompt gets its own message back.
      if (decoded.ok()) {
        JsonWriter values;  // unbounded: this is the answer, not the print
        WriteRecordValues(decoded.record.values, &values);
        reply.text = Utf8ToUtf16(values.text());
      } else {
        reply.text = prompt.message;
      }
      break;
    case PromptMode::Kind::kAnswer:
      reply.answered = true;
      reply.text = mode.answer;
      break;
    case PromptMode::Kind::kCancel:
      reply.answered = false;
      break;
  }
  // An answer that Chromium could not carry would end the host's own
  // process: a host cancels it instead, as this one does.
  std::string refused;
  if (reply.answered) {
    refused = pelk_hostkit::PromptAnswerRefusal(reply.text.size());
    if (!refused.empty()) {
      reply.answered = false;
      reply.text.clear();
    }
  }

  JsonWriter json = transcript_.Begin("prompt");
  json.Key("frame").String(prompt.frame);
  json.Key("origin_url").String(prompt.origin_url);
  json.Key("text").String(prompt.message);
  if (!prompt.default_text.empty())
    json.Key("default").String(prompt.default_text);
  if (decoded.ok()) {
    json.Key("record").BeginObject();
    json.Key("length").Int(decoded.record.length);
    json.Key("count").Int(decoded.record.count);
    json.Key("values");
    WriteRecordValues(decoded.record.values, &json);
    json.EndObject();
  } else {
    json.Key("error").Utf8(decoded.is_sync_call
                               ? decoded.error
                               : "not an executeInPelkSync prompt");
  }
  if (rule) json.Key("rule").Int(static_cast<int64_t>(*rule));
  json.Key("answer");
  if (reply.answered)
    json.String(reply.text);
  else
    json.Null();
  if (!refused.empty()) json.Key("refused").Utf8(refused);
  transcript_.Emit(json);

  // Sent after the event is written, so that what the renderer does with the answer comes later in
  // the transcript. The result can be dropped because a failed Send leaves its message in error_.
  Send(std::move(reply));
}

// Sends the evaluation and tells in one event what came of it. Without a control block in the step
// it creates a request and waits for it. When the step names a block itself, there is no request
// to wait for, and the event's outcome is "unobserved".
bool HostSimulator::RunEvaluate(const EvaluateStep& step) {
  const milliseconds timeout =
      step.timeout.count() > 0 ? step.timeout : options_.timeout;
  const std::string where =
      "evaluate in frame \"" + Utf16ToUtf8(step.frame) + "\"";

  std::unique_ptr<pelk_hostkit::EvaluationRequest> request;
  std::string block = step.control_block;
  if (block.empty()) {
    std::string error;
    request =
        pelk_hostkit::EvaluationRequest::Create(&error, step.control_block_size);
    if (!request) return Fail(where + ": " + error);
    block = request->control_block_name();
  }

  // Set before the message goes out and cleared only after the settling below; in between, Handle
  // records whether the renderer handled the evaluation.
  evaluating_ = true;
  evaluating_frame_ = step.frame;
  evaluation_handled_.reset();
  cefsim::ProcessMessageMsg message;
  message.browser = kBrowserId;
  message.frame = step.frame;
  message.name = Ascii16(pelk_wire::kEvaluateMessageName);
  // The host kit's names are UTF-8; the request carries them in UTF-16,
  // which the renderer turns back into the same UTF-8.
  message.args = {Utf8ToUtf16(block), step.script};
  if (!Send(std::move(message))) return false;

  // The wait runs on a thread of its own while this one keeps serving the
  // renderer: the script may itself be waiting for a prompt answer.
  EvaluationSeen seen;
  if (request) {
    // |seen| belongs to the waiter until the join; meanwhile this thread looks only at |done|.
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      seen = AwaitEvaluation(*request, timeout, step.ack);
      done.store(true, std::memory_order_release);
    });
    bool open = true;
    while (open && !done.load(std::memory_order_acquire))
      open = PumpOnce(milliseconds(1));
    if (!open) request->Cancel();
    // Joined whichever way the loop ended: destroying a std::thread that is still joinable calls
    // std::terminate, and the waiter writes to locals of this function.
    waiter.join();
    if (!open) {
      evaluating_ = false;
      return Fail(where + ": the sub-process closed the channel during the "
                          "evaluation");
    }
  }
  // Whatever the renderer does after the hand-off shows before the event.
  const bool settled = Settle("after the evaluation");
  evaluating_ = false;

  using Status = pelk_hostkit::EvaluationRequest::Status;
  JsonWriter json = transcript_.Begin("evaluate");
  json.Key("frame").String(step.frame);
  json.Key("script").String(step.script);
  json.Key("control_block");
  if (request)
    transcript_.Name(json, block, "control-block");
  else
    json.Utf8(block);
  json.Key("outcome").Word(!request                        ? "unobserved"
                           : seen.status == Status::kReady  ? "ready"
                           : seen.status == Status::kFailed ? "failed"
                                                            : "timeout");
  json.Key("reached").Bool(request && request->reached());
  json.Key("state");
  if (request)
    json.Int(request->state());
  else
    json.Null();
  // A result that came with an error is printed as null, its length too, and the error is given
  // instead.
  const bool has_result = seen.has_result && seen.error.empty();
  json.Key("result");
  if (has_result)
    json.Utf8(seen.text);
  else
    json.Null();
  json.Key("result_block");
  if (!seen.result_block.empty())
    transcript_.Name(json, seen.result_block, "result-block");
  else
    json.Null();
  json.Key("result_length");
  if (has_result)
    json.Int(seen.length);
  else
    json.Null();
  json.Key("acknowledged");
  if (seen.acknowledged)
    json.Int(*seen.acknowledged);
  else
    json.Null();
  json.Key("abandoned");
  if (seen.abandoned)
    json.Int(*seen.abandoned);
  else
    json.Null();
  json.Key("late");
  if (seen.abandoned)
    json.Bool(seen.late);
  else
    json.Null();
  json.Key("handled");
  if (evaluation_handled_)
    json.Bool(*evaluation_handled_);
  else
    json.Null();
  if (!seen.error.empty()) json.Key("error").Utf8(transcript_.Scrub(seen.error));
  transcript_.Emit(json);
  // The event is written even when the settling failed; the failure is passed on only now.
  return settled;
}

bool HostSimulator::HandleAwaitResult(const cefsim::FrameMessageMsg& message) {
  if (message.name != Ascii16(pelk_wire::kAwaitResultMessageName))
    return false;
  // The list form: [id, outcome's JSON text].
  if (message.args.size() != 2) return false;
  const auto* id = std::get_if<std::u16string>(&message.args[0]);
  const auto* text = std::get_if<std::u16string>(&message.args[1]);
  // awaits_ is keyed by the id in UTF-8, as the step gives it, so the UTF-16 from the message is
  // converted for the look-up.
  if (!id || !text || !awaits_.count(Utf16ToUtf8(*id))) return false;
  EmitAwait(Utf16ToUtf8(*id), message.frame, "list", Utf16ToUtf8(*text));
  return true;
}

bool HostSimulator::HandleSharedAwaitResult(
    const cefsim::SharedFrameMessageMsg& message) {
  if (message.name != Ascii16(pelk_wire::kAwaitResultMessageName))
    return false;
  std::string id;
  std::string_view text;
  std::string error;
  if (!pelk_hostkit::ReadAwaitRegion(SharedBytes(message), &id, &text, &error) ||
      !awaits_.count(id))
    return false;
  EmitAwait(id, message.frame, "shared", text);
  return true;
}

// Writes an await's event in one of two forms: a null |form| means the time-out and leaves the
// entry in awaits_, while a real one means that a result came, and removes it.
void HostSimulator::EmitAwait(const std::string& id,
                              const std::u16string& frame, const char* form,
                              std::string_view json_text) {
  const auto found = awaits_.find(id);
  JsonWriter json = transcript_.Begin("await");
  json.Key("frame").String(frame);
  json.Key("id").Utf8(id);
  if (found != awaits_.end())
    json.Key("request_step").Int(found->second.step);
  if (!form) {
    json.Key("outcome").Word("timeout");
    transcript_.Emit(json);
    // The entry stays: RunTimers is iterating over awaits_ when it calls this, and a result that
    // comes later must still find its id, to be marked "after_timeout".
    return;
  }
  json.Key("form").Word(form);
  const AwaitResult result = ReadAwaitResult(json_text);
  using Outcome = AwaitResult::Outcome;
  // In the order of AwaitResult::Outcome, which indexes it. For a value, exception or error the
  // word serves twice, as the outcome's name and as the key of its body.
  static constexpr const char* kOutcomes[] = {"value", "exception", "error",
                                              "invalid"};
  json.Key("outcome").Word(kOutcomes[static_cast<int>(result.outcome)]);
  if (result.outcome == Outcome::kValue) json.Key("type").Utf8(result.type);
  // A text of exactly 1048576 bytes is still printed; with one byte more its digest takes the
  // place of the body.
  const bool whole = json_text.size() <= kPrintedOutcomeBytes;
  if (result.outcome == Outcome::kInvalid) {
    json.Key("reason").Utf8(result.invalid);
  } else if (whole) {
    json.Key(kOutcomes[static_cast<int>(result.outcome)]);
    WriteValue(result.body, &json);
  }
  json.Key("bytes").Int(static_cast<int64_t>(json_text.size()));
  if (!whole) json.Key("sha256").Word(Sha256Hex(json_text));
  if (found != awaits_.end() && found->second.timed_out)
    json.Key("after_timeout").Bool(true);
  transcript_.Emit(json);
  // A second result with the same id is then unknown and shows as a plain message. Erased last,
  // because |found| is used up to here.
  if (found != awaits_.end()) awaits_.erase(found);
}

// Works out the reply at once but sends it later: the value is chosen, converted and held against
// the limits now, and RunTimers sends the finished message when it is due. Returns false for a
// message it does not take, such as one whose id is 0 or less.
bool HostSimulator::HandleAsyncCall(const cefsim::FrameMessageMsg& message) {
  if (!scenario_.answers_async ||
      message.name != Ascii16(pelk_wire::kAsyncCallMessageName) ||
      message.args.empty())
    return false;
  const auto* id = std::get_if<int32_t>(&message.args[0]);
  if (!id || *id <= 0) return false;
  // The id is left out of what the rules see: for a message with [5, 1, 2] they match against [1,
  // 2].
  const cefsim::WireValueList args(message.args.begin() + 1,
                                   message.args.end());
  const nlohmann::json shown_args = WireListToJson(args);
  const std::optional<size_t> rule =
      MatchAsyncRule(scenario_.async_rules, message.frame, shown_args);
  const AsyncAnswer& answer =
      rule ? scenario_.async_rules[*rule].answer : scenario_.async_default;

  ScheduledReply reply;
  reply.frame = message.frame;
  reply.id = *id;
  // The frame's load count at the time of the call, 0 for a frame never loaded; RunTimers compares
  // it again when the reply is due.
  reply.document = documents_[message.frame];
  std::string error;
  switch (answer.kind) {
    case AsyncAnswer::Kind::kNever:
      break;
    case AsyncAnswer::Kind::kEcho:
      // The arguments as they came, not as printed: one list.
      reply.fulfilled = true;
      reply.shown = shown_args;
      reply.value = cefsim::WireListOf(args);
      break;
    case AsyncAnswer::Kind::kAnswer:
      reply.fulfilled = true;
      reply.shown = answer.value;
      if (!JsonToWire(answer.value, &reply.value, &error)) {
        // The message is taken all the same, hence true; Run finds the error after the step and
        // ends the run.
        Fail("cannot answer async call " + std::to_string(*id) + ": " + error);
        return true;
      }
      break;
    case AsyncAnswer::Kind::kReject:
      reply.fulfilled = false;
      reply.shown = answer.message;
      reply.value = Utf8ToUtf16(answer.message);
      break;
  }
  // A value nested deeper than the renderer takes would be a bad message
  // (an echo of arguments at the limit is one level deeper), and one that
  // makes the reply reach Chromium's limit would end the browser: the call
  // is rejected with the reason instead, as a host that checks its replies
  // does.
  std::string refused;
  if (reply.fulfilled) {
    // Levels of arrays and objects: a flat list is one, the kit's depth 0.
    const size_t levels = cefsim::WireDepth({reply.value}) - 1;
    const size_t most = pelk_hostkit::kMaxAsyncCallDepth + 1;
    if (levels > most) {
      refused = "the reply's value nests " + std::to_string(levels) +
                " levels of arrays or objects, more than the " +
                std::to_string(most) + " a renderer takes";
    } else {
      // The value moves into the message here, so that the size measured is that of the message to
      // be sent. If the size is refused, both the value and the message are replaced below.
      reply.message = AsyncReplyMessage(reply, std::move(reply.value));
      const size_t bytes = cefsim::MojoBytesOf(reply.message);
      if (cefsim::ExceedsMojoLimit(bytes))
        refused = "the reply of " + std::to_string(bytes) +
                  " bytes would reach Chromium's limit of " +
                  std::to_string(cefsim::kMojoMessageLimit);
    }
    if (!refused.empty()) {
      reply.fulfilled = false;
      reply.shown = refused;
      reply.value = Utf8ToUtf16(refused);
    }
  }
  // Built only now for a rejection, since a refusal above may have turned a fulfilment into one.
  if (!reply.fulfilled)
    reply.message = AsyncReplyMessage(reply, std::move(reply.value));

  JsonWriter json = transcript_.Begin("async_call");
  json.Key("frame").String(message.frame);
  json.Key("id").Int(*id);
  json.Key("args");
  WriteValue(shown_args, &json);
  if (rule) json.Key("rule").Int(static_cast<int64_t>(*rule));
  // In the order of AsyncAnswer::Kind: an answer and an echo both fulfil. A refused reply is shown
  // as "reject", which is what the page gets.
  static constexpr const char* kReplies[] = {"fulfil", "fulfil", "reject",
                                             "never"};
  json.Key("reply").Word(refused.empty()
                             ? kReplies[static_cast<int>(answer.kind)]
                             : "reject");
  if (!refused.empty()) json.Key("refused").Utf8(refused);
  if (answer.kind != AsyncAnswer::Kind::kNever)
    json.Key("delay_ms").Int(answer.delay_ms);
  transcript_.Emit(json);
  // A call that is never answered has its event but no entry in replies_, so it does not hold up
  // Finish.
  if (answer.kind == AsyncAnswer::Kind::kNever) return true;
  replies_.Add(Clock::now() + milliseconds(answer.delay_ms), std::move(reply));
  return true;
}

cefsim::ProcessMessageMsg HostSimulator::AsyncReplyMessage(
    const ScheduledReply& reply, cefsim::WireValue value) {
  cefsim::ProcessMessageMsg message;
  message.browser = kBrowserId;
  message.frame = reply.frame;
  message.name = Ascii16(pelk_wire::kAsyncReplyMessageName);
  message.args = {reply.id, reply.fulfilled, std::move(value)};
  return message;
}

void HostSimulator::RunTimers() {
  // One time for the whole pass: a reply that falls due while others are being sent waits for the
  // next call.
  const Clock::time_point now = Clock::now();
  while (!child_gone_) {
    std::optional<ScheduledReply> reply = replies_.TakeDue(now);
    if (!reply) break;
    // The count has moved on if the frame's document was replaced after the call: a call made at
    // count 1 whose reply is due at count 2 is late. The reply is sent all the same.
    const bool late = documents_[reply->frame] != reply->document;
    JsonWriter json = transcript_.Begin("async_reply");
    json.Key("frame").String(reply->frame);
    json.Key("id").Int(reply->id);
    json.Key("fulfilled").Bool(reply->fulfilled);
    json.Key(reply->fulfilled ? "value" : "message");
    WriteValue(reply->shown, &json);
    json.Key("late").Bool(late);
    transcript_.Emit(json);
    if (!Send(std::move(reply->message))) return;
  }
  for (auto& [id, pending] : awaits_) {
    if (pending.timed_out || pending.deadline > now) continue;
    EmitAwait(id, pending.frame, nullptr, {});
    pending.timed_out = true;
  }
}

// The earliest of the next reply and the open awaits' deadlines, or nullopt when there is neither.
// An await that has timed out must not count: its deadline is past and would hold PumpOnce's wait
// at 0.
std::optional<Clock::time_point> HostSimulator::NextTimer() const {
  std::optional<Clock::time_point> next;
  if (!replies_.empty()) next = replies_.next_due();
  for (const auto& [id, pending] : awaits_)
    if (!pending.timed_out && (!next || pending.deadline < *next))
      next = pending.deadline;
  return next;
}

bool HostSimulator::TimersPending() const {
  if (!replies_.empty()) return true;
  for (const auto& [id, pending] : awaits_)
    if (!pending.timed_out) return true;
  return false;
}

// Registers the await, sends the request and, if the step waits, pumps until it is answered or
// timed out. A time-out does not fail the step: the event tells of it, for the expectations to
// judge.
bool HostSimulator::RunAwait(const AwaitStep& step) {
  const milliseconds timeout =
      step.timeout.count() > 0 ? step.timeout : options_.timeout;
  PendingAwait& pending = awaits_[step.id];
  pending.frame = step.frame;
  // The result may come during a later step, so its event names this one as "request_step".
  pending.step = transcript_.step();
  pending.deadline = Clock::now() + timeout;
  cefsim::ProcessMessageMsg message;
  message.browser = kBrowserId;
  message.frame = step.frame;
  message.name = Ascii16(pelk_wire::kAwaitMessageName);
  message.args = {Utf8ToUtf16(step.id), step.script};
  if (!Send(std::move(message))) return false;
  if (!step.wait) return true;
  // The time-out itself is one of the timers: the bound here only keeps a
  // lost timer from hanging the run.
  const auto answered = [this, &step] {
    // EmitAwait removes the entry when a result comes and RunTimers marks it on a time-out; either
    // ends the wait.
    const auto found = awaits_.find(step.id);
    return found == awaits_.end() || found->second.timed_out;
  };
  if (PumpUntil(answered, timeout + milliseconds(1000)) == Wait::kClosed)
    return Fail("the sub-process closed the channel during await \"" +
                step.id + "\"");
  return true;
}

// Message, load and exit steps only send here. What they bring about is handled by later pumping:
// the settling before the next step, or Finish.
bool HostSimulator::RunStep(const Step& step) {
  return std::visit(
      [this](const auto& s) -> bool {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, MessageStep>) {
          if (s.shared) {
            std::shared_ptr<cefsim::SharedRegion> region =
                cefsim::SharedRegion::Create(s.shared->size());
            if (!region)
              return Fail("cannot make a shared-memory region of " +
                          std::to_string(s.shared->size()) + " bytes");
            std::memcpy(region->memory(), s.shared->data(), s.shared->size());
            return Send(cefsim::SharedProcessMessageMsg{kBrowserId, s.frame,
                                                        s.name, region});
          }
          cefsim::ProcessMessageMsg message;
          message.browser = kBrowserId;
          message.frame = s.frame;
          message.name = s.name;
          message.args = s.args;
          return Send(std::move(message));
        } else if constexpr (std::is_same_v<T, LoadStep>) {
          return Load(s.frame);
        } else if constexpr (std::is_same_v<T, EvaluateStep>) {
          return RunEvaluate(s);
        } else if constexpr (std::is_same_v<T, AwaitStep>) {
          return RunAwait(s);
        } else if constexpr (std::is_same_v<T, WaitStep>) {
          // The condition is never true, so running out of time is the normal end; messages and
          // timers are served meanwhile.
          if (PumpUntil([] { return false; }, milliseconds(s.ms)) ==
              Wait::kClosed)
            return Fail("the sub-process closed the channel during a wait");
          return true;
        } else {
          // A new kind of step without a branch of its own stops the build here.
          static_assert(std::is_same_v<T, ExitStep>);
          return Send(cefsim::ExitMsg{s.code});
        }
      },
      step);
}

bool HostSimulator::Check(const std::vector<Expectation>& expectations,
                          const std::vector<const std::string*>& events,
                          const std::string& where) {
  // A failed expectation does not stop the run, so that one run reports
  // every expectation that does not hold.
  for (const std::string& failure : CheckExpectations(expectations, events))
    expectation_failures_.push_back("expectation " + where +
                                    " failed: " + failure);
  return true;
}

// Called when the step's events are in: after the settling that precedes the next step, or from
// Finish for the last one. |index| counts from 0 and the transcript's steps from 1, so index 0 is
// step 1.
bool HostSimulator::CheckStep(size_t index) {
  const Step& step = scenario_.steps[index];
  const int number = static_cast<int>(index) + 1;
  return Check(scenario_.step_expectations[index],
               transcript_.LinesOfStep(number),
               "of step " + std::to_string(number) + " (" + StepKind(step) +
                   ")");
}

// The two flags are printed only when true. exit_written_ tells EndAfterFailure that no exit is
// left to write.
void HostSimulator::EmitExit(int code, bool unexpected, bool killed) {
  JsonWriter json = transcript_.Begin("exit");
  json.Key("code").Int(code);
  if (unexpected) json.Key("unexpected").Bool(true);
  if (killed) json.Key("killed").Bool(true);
  transcript_.Emit(json);
  exit_written_ = true;
}

// Without an exit step, the timers get their time, the last step is checked and an exit with code
// 0 is sent. With one, the last step is checked only after the exit event, so that its
// expectations can ask for that event.
bool HostSimulator::Finish(bool exit_sent) {
  const size_t count = scenario_.steps.size();
  if (!exit_sent) {
    // Delayed replies go out and awaits end (answered or timed out) before
    // the sub-process is told to exit.
    if (PumpUntil([this] { return !TimersPending(); }, options_.timeout) ==
        Wait::kClosed)
      return Fail("the sub-process closed the channel at the end");
    if (!Settle("at the end")) return false;
    if (count > 0 && !CheckStep(count - 1)) return false;
    if (!Send(cefsim::ExitMsg{0})) return false;
  }
  // Whatever the sub-process still sends before it closes the channel.
  if (PumpUntil([] { return false; }, options_.timeout) == Wait::kTimedOut)
    return Fail("the sub-process did not end after being told to exit");
  std::optional<int> code = process_->WaitForExit(options_.timeout);
  if (!code) return Fail("the sub-process closed its channel but did not end");
  EmitExit(*code, false, false);
  if (exit_sent && !CheckStep(count - 1)) return false;
  // Comes after EmitExit, so that an expectation on the whole run can match the exit too.
  return Check(scenario_.expectations, transcript_.AllLines(), "at the end");
}

void HostSimulator::EndAfterFailure() {
  if (exit_written_) return;
  // A sub-process that is still there (it hangs, or the scenario failed) is
  // ended, so that the transcript still closes with its exit.
  std::optional<int> code;
  // A sub-process that closed the channel gets 2 s to end by itself, so that its own code is
  // reported. One that takes longer, or is still connected, is killed.
  if (child_gone_) code = process_->WaitForExit(milliseconds(2000));
  const bool killed = !code;
  if (killed) {
    process_->Kill();
    code = process_->WaitForExit(milliseconds(2000));
  }
  if (!code) return;
  EmitExit(*code, /*unexpected=*/true, killed);
  // After a kill the code says nothing about the failure, so it stays out of error_.
  if (killed) return;
  std::string why;
  // 127 before a word: most likely the loader, which could not start it.
  if (*code == 127 && !heard_from_child_) {
    // The first name brings the words and the others a comma: for libraries a and b the text ends
    // in "cannot find a, b".
    for (const std::string& name : MissingLibraries(options_.subprocess))
      why += (why.empty() ? ": the dynamic loader cannot find " : ", ") + name;
  }
  error_ += " (exit code " + std::to_string(*code) + why + ")";
}

// Gives kRunFailed when the run could not be carried through, kExpectationFailed when it could but
// an expectation did not hold, and otherwise kRunFinished with |error| empty.
int HostSimulator::Run(std::string* error) {
  std::vector<std::string> arguments = {"--type=" + scenario_.process_type};
  // As CEF does for a host that sets no_sandbox, which our guide asks for.
  if (!scenario_.sandbox) arguments.push_back("--no-sandbox");
  arguments.insert(arguments.end(), scenario_.args.begin(),
                   scenario_.args.end());
  std::string launch_error;
  process_ = cefsim::SubProcess::Launch(options_.subprocess, arguments,
                                        &launch_error);
  if (!process_) {
    const std::string start = "cannot start " + options_.subprocess;
    *error = launch_error.rfind(start, 0) == 0 ? launch_error
                                               : start + ": " + launch_error;
    return kRunFailed;
  }

  // Made after the launch, since its callback uses process_, and before the first Send below.
  send_queue_ = std::make_unique<SendQueue>(
      [this](const cefsim::HostToChildMessage& message) {
        return process_->Send(message);
      });
  bool ok = true;
  if (scenario_.process_type == "renderer") {
    ok = Send(cefsim::CreateBrowserMsg{kBrowserId});
    for (size_t i = 0; ok && i < scenario_.frames.size(); ++i)
      ok = Load(scenario_.frames[i]);
  }
  bool exit_sent = false;
  for (size_t i = 0; ok && i < scenario_.steps.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    // The settling closes the step before: its events are in before it is checked, and before
    // set_step moves on to the next number.
    ok = Settle("before step " + number) && (i == 0 || CheckStep(i - 1));
    if (!ok) break;
    transcript_.set_step(static_cast<int>(i) + 1);
    // error_ is looked at as well, since a failure while handling a prompt or an async call need
    // not show in the step's own result.
    ok = RunStep(scenario_.steps[i]) && error_.empty();
    exit_sent = exit_sent || std::holds_alternative<ExitStep>(
                                 scenario_.steps[i]);
  }
  ok = ok && error_.empty() && Finish(exit_sent);
  std::string failures;
  for (const std::string& failure : expectation_failures_)
    failures += (failures.empty() ? "" : "\n") + failure;
  if (ok) {
    *error = failures;
    return failures.empty() ? kRunFinished : kExpectationFailed;
  }
  EndAfterFailure();
  // What failed before the run did goes first, one line each.
  *error = failures + (failures.empty() ? "" : "\n") +
           (error_.empty() ? "the run failed" : error_);
  return kRunFailed;
}

}  // namespace hostsim
