#include "tools/hostsim/host_simulator.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "cefsim/host/sub_process.h"
#include "hostkit/argument_record.h"
#include "hostkit/base64_decode.h"
#include "tools/hostsim/json_writer.h"

namespace hostsim {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int32_t kBrowserId = 1;
constexpr char16_t kPromptPrefix[] = u"type=executeInPelkSync;data=";
constexpr char16_t kEvaluateMessage[] = u"EvaluateJavaScript";

void WriteWireValues(const cefsim::WireValueList& values, JsonWriter* json) {
  json->BeginArray();
  for (const cefsim::WireValue& value : values) {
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
          } else {
            json->Key("string").String(v);
          }
        },
        value);
    json->EndObject();
  }
  json->EndArray();
}

void WriteRecordValues(const std::vector<hostkit::RecordValue>& values,
                       JsonWriter* json) {
  json->BeginArray();
  for (const hostkit::RecordValue& value : values) {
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

// The record carried by a synchronous call's prompt text, or why there is
// none.
hostkit::ArgumentRecordResult DecodePromptText(const std::u16string& text) {
  const std::u16string prefix(kPromptPrefix);
  hostkit::ArgumentRecordResult result;
  if (text.compare(0, prefix.size(), prefix) != 0) {
    result.error = "not an executeInPelkSync prompt";
    return result;
  }
  std::string data;
  for (size_t i = prefix.size(); i < text.size(); ++i) {
    if (text[i] > 0x7F) {
      result.error = "base64 character outside the alphabet at offset " +
                     std::to_string(i - prefix.size());
      return result;
    }
    data.push_back(static_cast<char>(text[i]));
  }
  hostkit::Base64Result bytes = hostkit::Base64Decode(data);
  if (!bytes.ok()) {
    result.error = bytes.error;
    return result;
  }
  return hostkit::DecodeArgumentRecord(bytes.bytes);
}

}  // namespace

HostSimulator::HostSimulator(const Scenario& scenario,
                             const RunOptions& options,
                             std::ostream* transcript)
    : scenario_(scenario), options_(options), transcript_(transcript) {}

HostSimulator::~HostSimulator() = default;

bool HostSimulator::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

void HostSimulator::Emit(const std::string& line) {
  *transcript_ << line << '\n';
  transcript_->flush();
}

bool HostSimulator::Send(const cefsim::HostToChildMessage& message) {
  if (process_->Send(message)) return true;
  child_gone_ = true;
  return Fail("cannot send to the sub-process: the channel is closed");
}

bool HostSimulator::PumpOnce(milliseconds wait, bool* received) {
  bool closed = false;
  std::optional<cefsim::ChildToHostMessage> message =
      process_->Receive(wait, &closed);
  if (received) *received = message.has_value();
  if (message) {
    Handle(*message);
    return true;
  }
  if (closed) {
    child_gone_ = true;
    return false;
  }
  return true;
}

template <typename Done>
HostSimulator::Wait HostSimulator::PumpUntil(Done done, milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Wait::kTimedOut;
    if (!PumpOnce(std::min(left, milliseconds(50)))) return Wait::kClosed;
  }
  return Wait::kDone;
}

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

bool HostSimulator::Load(const FrameSpec& frame) {
  cefsim::LoadDocumentMsg load;
  load.browser = kBrowserId;
  load.frame = frame.name;
  load.parent = frame.parent;
  load.url = frame.url;
  load.script = frame.script;
  load.remote = frame.remote;
  return Send(load);
}

void HostSimulator::Handle(const cefsim::ChildToHostMessage& message) {
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        JsonWriter json;
        if constexpr (std::is_same_v<T, cefsim::StartedMsg>) {
          json.BeginObject().Key("event").Utf8("started");
          json.Key("pid").Int(process_->pid());
          json.Key("command_line").BeginArray();
          for (const std::u16string& arg : m.command_line) json.String(arg);
          json.EndArray().EndObject();
          Emit(json.text());
        } else if constexpr (std::is_same_v<T, cefsim::FrameMessageMsg>) {
          json.BeginObject().Key("event").Utf8("message");
          json.Key("frame").String(m.frame);
          json.Key("name").String(m.name);
          json.Key("args");
          WriteWireValues(m.args, &json);
          json.EndObject();
          Emit(json.text());
        } else if constexpr (std::is_same_v<T, cefsim::PromptMsg>) {
          HandlePrompt(m);
        } else if constexpr (std::is_same_v<T, cefsim::HandledMsg>) {
          json.BeginObject().Key("event").Utf8("handled");
          json.Key("frame").String(m.frame);
          json.Key("name").String(m.name);
          json.Key("result").Bool(m.result);
          json.EndObject();
          Emit(json.text());
          if (evaluating_ && !evaluation_replied_ &&
              m.name == kEvaluateMessage && m.frame == evaluating_frame_) {
            evaluation_replied_ = true;
            evaluation_result_ = m.result;
          }
        } else if constexpr (std::is_same_v<T, cefsim::PongMsg>) {
          if (m.sequence == awaited_pong_) pong_seen_ = true;
        } else if constexpr (std::is_same_v<T, cefsim::UncaughtErrorMsg>) {
          json.BeginObject().Key("event").Utf8("uncaught");
          json.Key("frame").String(m.frame);
          json.Key("message").String(m.message);
          json.EndObject();
          Emit(json.text());
        }
      },
      message);
}

void HostSimulator::HandlePrompt(const cefsim::PromptMsg& prompt) {
  const hostkit::ArgumentRecordResult decoded = DecodePromptText(prompt.message);

  PromptMode mode;  // the default: answer with the empty text
  if (!scenario_.prompts.empty())
    mode = scenario_.prompts[std::min(prompts_answered_,
                                      scenario_.prompts.size() - 1)];
  ++prompts_answered_;

  cefsim::PromptReplyMsg reply;
  switch (mode.kind) {
    case PromptMode::Kind::kEcho:
      reply.answered = true;
      if (decoded.ok()) {
        JsonWriter values;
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

  JsonWriter json;
  json.BeginObject().Key("event").Utf8("prompt");
  json.Key("frame").String(prompt.frame);
  json.Key("text").String(prompt.message);
  json.Key("default").String(prompt.default_text);
  if (decoded.ok()) {
    json.Key("record").BeginObject();
    json.Key("length").Int(decoded.record.length);
    json.Key("count").Int(decoded.record.count);
    json.Key("values");
    WriteRecordValues(decoded.record.values, &json);
    json.EndObject();
  } else {
    json.Key("error").Utf8(decoded.error);
  }
  json.Key("answer");
  if (reply.answered)
    json.String(reply.text);
  else
    json.Null();
  json.EndObject();
  Emit(json.text());

  Send(reply);
}

bool HostSimulator::RunEvaluate(const EvaluateStep& step) {
  hostkit::EvaluationOptions options;
  options.acknowledgement = step.ack;
  options.control_block_name = step.control_block;
  options.control_block_size = step.control_block_size;
  options.timeout = options_.timeout;

  evaluating_ = true;
  evaluating_frame_ = step.frame;
  evaluation_replied_ = false;
  evaluation_result_ = false;

  auto send = [&](const std::string& block) {
    cefsim::ProcessMessageMsg message;
    message.browser = kBrowserId;
    message.frame = step.frame;
    message.name = kEvaluateMessage;
    // The host kit's names are UTF-8; the request carries them in UTF-16,
    // which the renderer turns back into the same UTF-8.
    message.args = {Utf8ToUtf16(block), step.script};
    return Send(message);
  };
  auto pump = [&] {
    if (!PumpOnce(milliseconds(1))) return hostkit::PumpStatus::kFailed;
    return evaluation_replied_ ? hostkit::PumpStatus::kReplied
                               : hostkit::PumpStatus::kIdle;
  };
  const hostkit::EvaluationOutcome outcome =
      hostkit::EvaluateScript(options, send, pump);
  evaluating_ = false;

  const hostkit::ResultRead& result = outcome.result;
  const bool has_result = result.ok() && result.has_result;
  JsonWriter json;
  json.BeginObject().Key("event").Utf8("evaluate");
  json.Key("frame").String(step.frame);
  json.Key("script").String(step.script);
  json.Key("control_block").Utf8(outcome.control_block);
  json.Key("reached").Bool(outcome.reached);
  json.Key("state");
  if (outcome.created)
    json.Int(outcome.state);
  else
    json.Null();
  json.Key("result");
  if (has_result)
    json.Utf8(result.text);
  else
    json.Null();
  json.Key("result_block");
  if (!result.block_name.empty())
    json.Utf8(result.block_name);
  else
    json.Null();
  json.Key("result_length");
  if (has_result)
    json.Int(result.length);
  else
    json.Null();
  json.Key("acknowledged");
  if (outcome.acknowledged)
    json.Int(*outcome.acknowledged);
  else
    json.Null();
  json.Key("handled");
  if (outcome.replied)
    json.Bool(evaluation_result_);
  else
    json.Null();
  if (!result.error.empty()) json.Key("error").Utf8(result.error);
  json.EndObject();

  Emit(json.text());
  if (outcome.failed || outcome.timed_out) {
    return Fail("evaluate in frame \"" + Utf16ToUtf8(step.frame) +
                "\": " + (error_.empty() ? outcome.error : error_));
  }
  return true;
}

bool HostSimulator::RunStep(const Step& step) {
  return std::visit(
      [this](const auto& s) -> bool {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, MessageStep>) {
          cefsim::ProcessMessageMsg message;
          message.browser = kBrowserId;
          message.frame = s.frame;
          message.name = s.name;
          message.args = s.args;
          return Send(message);
        } else if constexpr (std::is_same_v<T, LoadStep>) {
          return Load(s.frame);
        } else if constexpr (std::is_same_v<T, EvaluateStep>) {
          return RunEvaluate(s);
        } else if constexpr (std::is_same_v<T, WaitStep>) {
          if (PumpUntil([] { return false; }, milliseconds(s.ms)) ==
              Wait::kClosed)
            return Fail("the sub-process closed the channel during a wait");
          return true;
        } else {
          return Send(cefsim::ExitMsg{s.code});
        }
      },
      step);
}

bool HostSimulator::Finish(bool exit_sent) {
  if (!exit_sent) {
    if (!Settle("at the end")) return false;
    if (!Send(cefsim::ExitMsg{0})) return false;
  }
  // Whatever the sub-process still sends before it closes the channel.
  if (PumpUntil([] { return false; }, options_.timeout) == Wait::kTimedOut) {
    process_->Kill();
    return Fail("the sub-process did not end after being told to exit");
  }
  std::optional<int> code = process_->WaitForExit(options_.timeout);
  if (!code) {
    process_->Kill();
    return Fail("the sub-process closed its channel but did not end");
  }
  JsonWriter json;
  json.BeginObject().Key("event").Utf8("exit").Key("code").Int(*code);
  json.EndObject();
  Emit(json.text());
  return true;
}

int HostSimulator::Run(std::string* error) {
  std::vector<std::string> arguments = {"--type=" + scenario_.process_type};
  arguments.insert(arguments.end(), scenario_.args.begin(),
                   scenario_.args.end());
  std::string launch_error;
  process_ = cefsim::SubProcess::Launch(options_.subprocess, arguments,
                                        &launch_error);
  if (!process_) {
    *error = "cannot start " + options_.subprocess + ": " + launch_error;
    return kRunFailed;
  }

  bool ok = true;
  if (scenario_.process_type == "renderer") {
    ok = Send(cefsim::CreateBrowserMsg{kBrowserId});
    for (size_t i = 0; ok && i < scenario_.frames.size(); ++i)
      ok = Load(scenario_.frames[i]);
  }
  bool exit_sent = false;
  for (size_t i = 0; ok && i < scenario_.steps.size(); ++i) {
    ok = Settle("before step " + std::to_string(i)) &&
         RunStep(scenario_.steps[i]);
    if (ok && !error_.empty()) ok = false;  // a reply that could not be sent
    exit_sent = exit_sent || std::holds_alternative<ExitStep>(
                                 scenario_.steps[i]);
  }
  ok = ok && error_.empty() && Finish(exit_sent);
  if (ok) return kRunFinished;

  if (child_gone_) {
    // Keep what can still be learnt: how the sub-process ended.
    if (std::optional<int> code = process_->WaitForExit(milliseconds(2000))) {
      JsonWriter json;
      json.BeginObject().Key("event").Utf8("exit").Key("code").Int(*code);
      json.Key("unexpected").Bool(true).EndObject();
      Emit(json.text());
      error_ += " (exit code " + std::to_string(*code) + ")";
    }
  }
  *error = error_.empty() ? "the run failed" : error_;
  return kRunFailed;
}

}  // namespace hostsim
