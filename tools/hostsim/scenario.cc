/*
 * Turns a scenario's JSON text into a Scenario, or into one message that names the offending
 * field. LoadScenario reads the file and passes the text to ParseScenario, which parses the JSON
 * and runs a Parser over its root. Small helpers check the shape of single values and throw
 * BadScenario through Bad, which ParseScenario catches. Parser takes the sections in a fixed order
 * because later ones are checked against what earlier ones left in its fields: the process type,
 * the frame names and the await ids.
 */
#include "tools/hostsim/scenario.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cefsim/host/sub_process.h"
#include "pelk_hostkit/control_block.h"
#include "pelk_hostkit/wire_format.h"
#include "tools/hostsim/event_fields.h"
#include "tools/hostsim/json_writer.h"

namespace hostsim {

namespace {

using nlohmann::json;

// Carries a bad-input message to the one place that reports it.
struct BadScenario : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// |where| is the path to the value, such as "steps[2].evaluate.ack". Being noreturn lets functions
// with a result end in a call to this one.
[[noreturn]] void Bad(const std::string& where, const std::string& what) {
  throw BadScenario(where + ": " + what);
}

// The result refers into |object|, which must outlive it. Only presence is checked: a null member
// is returned, and the caller's type check refuses it.
const json& Member(const json& object, const char* key,
                   const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) Bad(where, std::string("missing \"") + key + "\"");
  return *it;
}

std::string Text(const json& value, const std::string& where) {
  if (!value.is_string()) Bad(where, "expected a string");
  return value.get<std::string>();
}

std::u16string Text16(const json& value, const std::string& where) {
  return Utf8ToUtf16(Text(value, where));
}

bool Flag(const json& value, const std::string& where) {
  if (!value.is_boolean()) Bad(where, "expected true or false");
  return value.get<bool>();
}

// Every numeric refusal names the field (|where|) and the range it takes.
int64_t Integer(const json& value, int64_t min, int64_t max,
                const std::string& where) {
  const std::string range =
      "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  // True for signed and unsigned integers only, so 5.0 is refused although its value is whole.
  if (!value.is_number_integer())
    Bad(where, "expected " + range + ", not " + value.dump());
  // Integers above the int64 maximum are held as unsigned and would turn negative in get<int64_t>:
  // 18446744073709551615 would read as -1 and pass a range that includes it. |max| must not be
  // negative, or its own conversion would wrap.
  const bool above =
      value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(max);
  if (above || value.get<int64_t>() < min || value.get<int64_t>() > max)
    Bad(where, value.dump() + " is out of range: expected " + range);
  return value.get<int64_t>();
}

void CheckObject(const json& value, const std::string& where) {
  if (!value.is_object()) Bad(where, "expected an object");
}

// Every key of |object| must be one of |known|, so that a misspelt field is
// reported instead of silently ignored.
void CheckKeys(const json& object, std::initializer_list<const char*> known,
               const std::string& where) {
  // |object| must have passed CheckObject: key() throws on the iterator of anything else.
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (const char* key : known) found = found || it.key() == key;
    if (!found) Bad(where, "unknown field \"" + it.key() + "\"");
  }
}

// A file that cannot be opened gives the same empty string as an empty file, so callers test
// is_regular_file first. Binary mode keeps the line ends as they are on disk.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Checks one frame by itself, for "frames" and for load steps alike. Whether the name is free and
// the parent exists depends on the other frames and is left to AddFrame.
FrameSpec ParseFrame(const json& value, const std::string& base_dir,
                     const std::string& where) {
  CheckObject(value, where);
  CheckKeys(value, {"name", "parent", "url", "script", "script_file", "remote"},
            where);
  FrameSpec frame;
  frame.name = Text16(Member(value, "name", where), where + ".name");
  // Names must not be empty because an empty |parent| stands for "no parent" in AddFrame.
  if (frame.name.empty()) Bad(where + ".name", "empty frame name");
  if (value.contains("parent"))
    frame.parent = Text16(value["parent"], where + ".parent");
  if (value.contains("url")) frame.url = Text16(value["url"], where + ".url");
  if (value.contains("script") && value.contains("script_file"))
    Bad(where, "both \"script\" and \"script_file\"");
  if (value.contains("script")) {
    frame.script = Text16(value["script"], where + ".script");
  } else if (value.contains("script_file")) {
    const std::string file = Text(value["script_file"], where + ".script_file");
    // A relative file is taken from the scenario's directory; an absolute one replaces base_dir,
    // as the path operator / does.
    const std::filesystem::path path = std::filesystem::path(base_dir) / file;
    std::error_code ec;
    // The overload with an error code does not throw, so a missing file ends in the message below
    // like a directory does.
    if (!std::filesystem::is_regular_file(path, ec))
      Bad(where + ".script_file", "cannot read " + path.string());
    frame.script = Utf8ToUtf16(ReadFile(path));
  }
  if (value.contains("remote"))
    frame.remote = Flag(value["remote"], where + ".remote");
  return frame;
}

PromptMode ParsePromptMode(const json& value, const std::string& where) {
  PromptMode mode;
  if (value.is_string()) {
    if (value.get<std::string>() != "echo")
      Bad(where, "expected \"echo\", {\"answer\": ...} or {\"cancel\": true}");
    mode.kind = PromptMode::Kind::kEcho;
    return mode;
  }
  CheckObject(value, where);
  // The size test refuses extra fields, so {"answer": "x", "cancel": true} falls through to the
  // final refusal.
  if (value.size() == 1 && value.contains("answer")) {
    mode.kind = PromptMode::Kind::kAnswer;
    mode.answer = Text16(value["answer"], where + ".answer");
    return mode;
  }
  // The value must be true itself: {"cancel": false} is refused, not read as some other mode.
  if (value.size() == 1 && value.contains("cancel") &&
      value["cancel"] == true) {
    mode.kind = PromptMode::Kind::kCancel;
    return mode;
  }
  Bad(where, "expected \"echo\", {\"answer\": ...} or {\"cancel\": true}");
}

// The three strings are those that JsonWriter::Double writes, so a value copied from a transcript
// reads back as the same kind of double.
double ParseDouble(const json& value, const std::string& where) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  Bad(where, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
}

// The single key names the type, since bare JSON would not tell {"int": 1} from {"double": 1}.
// Lists and dicts recurse, and |where| grows with each level, so a refusal deep inside still names
// its place, as in "args[0].dict.a.int".
cefsim::WireValue ParseArg(const json& value, const std::string& where) {
  CheckObject(value, where);
  if (value.size() != 1)
    Bad(where, "expected one of {\"string\"|\"int\"|\"double\"|\"bool\"|"
               "\"null\"|\"list\"|\"dict\": ...}");
  const std::string kind = value.begin().key();
  const json& payload = value.begin().value();
  const std::string at = where + "." + kind;
  if (kind == "string") return Text16(payload, at);
  if (kind == "int")
    return static_cast<int32_t>(
        Integer(payload, std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::max(), at));
  if (kind == "double") return ParseDouble(payload, at);
  if (kind == "bool") return Flag(payload, at);
  // The payload is not looked at: {"null": true} and {"null": null} give the same value.
  if (kind == "null") return std::monostate();
  if (kind == "list") {
    if (!payload.is_array()) Bad(at, "expected a list of arguments");
    cefsim::WireValueList items;
    for (size_t i = 0; i < payload.size(); ++i)
      items.push_back(ParseArg(payload[i], at + "[" + std::to_string(i) + "]"));
    return cefsim::WireListOf(std::move(items));
  }
  if (kind == "dict") {
    CheckObject(payload, at);
    std::vector<std::pair<std::u16string, cefsim::WireValue>> entries;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
      const std::string key_at = at + "." + it.key();
      // The key is wrapped as a JSON string so that Text16 can convert it. Entries come in sorted
      // key order, not the file's, because nlohmann::json keeps objects in a sorted map.
      entries.emplace_back(Text16(json(it.key()), key_at),
                           ParseArg(it.value(), key_at));
    }
    return cefsim::WireDictOf(std::move(entries));
  }
  Bad(where, "unknown argument kind \"" + kind + "\"");
}

// A region's content: {"text": s} (its UTF-8) or {"bytes": n} (byte i is
// i % 251, a pattern that no page size repeats).
std::string ParseShared(const json& value, const std::string& where) {
  CheckObject(value, where);
  if (value.size() != 1 || !(value.contains("text") || value.contains("bytes")))
    Bad(where, "expected {\"text\": s} or {\"bytes\": n}");
  if (value.contains("text")) {
    std::string text = Text(value["text"], where + ".text");
    if (text.empty()) Bad(where + ".text", "a region holds at least a byte");
    return text;
  }
  // The lower limit of 1 matches the refusal of an empty text above: neither form can give a
  // region of no bytes.
  const int64_t n = Integer(value["bytes"], 1, INT32_MAX, where + ".bytes");
  std::string bytes(static_cast<size_t>(n), '\0');
  // Byte 250 is 250 and byte 251 is 0 again; byte 4096 is 80, so a page put in the wrong place
  // differs from its start.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Takes the scalar kinds of ParseArg but no null, list or dict, and keeps a string in UTF-8 where
// ParseArg converts it to UTF-16.
pelk_hostkit::RecordValue ParseRecordValue(const json& value,
                                          const std::string& where) {
  CheckObject(value, where);
  if (value.size() != 1)
    Bad(where, "expected one of {\"string\"|\"int\"|\"double\"|\"bool\": ...}");
  const std::string kind = value.begin().key();
  const json& payload = value.begin().value();
  const std::string at = where + "." + kind;
  if (kind == "string") return Text(payload, at);
  if (kind == "int")
    return static_cast<int32_t>(
        Integer(payload, std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::max(), at));
  if (kind == "double") return ParseDouble(payload, at);
  if (kind == "bool") return Flag(payload, at);
  Bad(where, "unknown record value kind \"" + kind + "\"");
}

std::vector<pelk_hostkit::RecordValue> ParseRecordValues(
    const json& value, const std::string& where) {
  if (!value.is_array()) Bad(where, "expected a list of record values");
  std::vector<pelk_hostkit::RecordValue> values;
  for (size_t i = 0; i < value.size(); ++i)
    values.push_back(
        ParseRecordValue(value[i], where + "[" + std::to_string(i) + "]"));
  return values;
}

// The reply part of an async rule, or the default: exactly one of
// "answer": V, "reject": "message", "never": true, "echo": true, and
// "delay_ms".
AsyncAnswer ParseAsyncAnswer(const json& value, const std::string& where) {
  AsyncAnswer answer;
  // Each contains() counts as 0 or 1, so the sum tells "none" and "several" apart from exactly
  // one. Unknown fields are not seen here; callers run CheckKeys first.
  const int kinds = value.contains("answer") + value.contains("reject") +
                    value.contains("never") + value.contains("echo");
  if (kinds != 1)
    Bad(where, "an async answer needs exactly one of \"answer\", "
               "\"reject\", \"never\", \"echo\"");
  if (value.contains("answer")) {
    answer.kind = AsyncAnswer::Kind::kAnswer;
    // Kept as raw JSON, so its content is not checked at this point.
    answer.value = value["answer"];
  } else if (value.contains("reject")) {
    answer.kind = AsyncAnswer::Kind::kReject;
    answer.message = Text(value["reject"], where + ".reject");
  } else if (value.contains("never")) {
    // Only true is accepted, so that "never": false is not mistaken for choosing this kind.
    if (value["never"] != true) Bad(where + ".never", "expected true");
    answer.kind = AsyncAnswer::Kind::kNever;
  } else {
    if (value["echo"] != true) Bad(where + ".echo", "expected true");
    answer.kind = AsyncAnswer::Kind::kEcho;
  }
  if (value.contains("delay_ms")) {
    // Refused rather than ignored, since a delay has nothing to act on here.
    if (answer.kind == AsyncAnswer::Kind::kNever)
      Bad(where + ".delay_ms", "a call that is never answered has no delay");
    answer.delay_ms =
        Integer(value["delay_ms"], 0, 3600 * 1000, where + ".delay_ms");
  }
  return answer;
}

// Only the list itself is checked; its elements are kept as raw JSON.
json ParseArgPatterns(const json& value, const std::string& where) {
  if (!value.is_array()) Bad(where, "expected a list of argument patterns");
  return value;
}

PromptRule ParsePromptRule(const json& value, const std::string& where) {
  CheckObject(value, where);
  CheckKeys(value, {"match", "answer", "cancel", "echo"}, where);
  PromptRule rule;
  // The same count as in ParseAsyncAnswer: a rule without an answer, or with two, is refused
  // before its "match" is read.
  const int answers = value.contains("answer") + value.contains("cancel") +
                      value.contains("echo");
  if (answers != 1)
    Bad(where, "a rule needs exactly one of \"answer\", \"cancel\", \"echo\"");
  if (value.contains("answer")) {
    rule.mode.kind = PromptMode::Kind::kAnswer;
    rule.mode.answer = Text16(value["answer"], where + ".answer");
  } else if (value.contains("cancel")) {
    if (value["cancel"] != true) Bad(where + ".cancel", "expected true");
    rule.mode.kind = PromptMode::Kind::kCancel;
  } else {
    if (value["echo"] != true) Bad(where + ".echo", "expected true");
    rule.mode.kind = PromptMode::Kind::kEcho;
  }
  // Without "match", the rule keeps PromptMatch as it was constructed.
  if (!value.contains("match")) return rule;
  const json& match = value["match"];
  const std::string at = where + ".match";
  CheckObject(match, at);
  CheckKeys(match,
            {"frame", "origin_url", "origin_url_prefix", "text", "text_prefix",
             "text_contains", "sync", "values", "values_prefix"},
            at);
  PromptMatch& m = rule.match;
  // The frame is only stored here. Load steps can still change whether such a rule could apply, so
  // CheckRuleCanMatch looks at it after the steps.
  if (match.contains("frame")) m.frame = Text16(match["frame"], at + ".frame");
  if (match.contains("origin_url"))
    m.origin_url = Text16(match["origin_url"], at + ".origin_url");
  if (match.contains("origin_url_prefix"))
    m.origin_url_prefix =
        Text16(match["origin_url_prefix"], at + ".origin_url_prefix");
  if (match.contains("text")) m.text = Text16(match["text"], at + ".text");
  if (match.contains("text_prefix"))
    m.text_prefix = Text16(match["text_prefix"], at + ".text_prefix");
  if (match.contains("text_contains"))
    m.text_contains = Text16(match["text_contains"], at + ".text_contains");
  if (match.contains("sync")) m.sync = Flag(match["sync"], at + ".sync");
  if (match.contains("values"))
    m.values = ParseRecordValues(match["values"], at + ".values");
  if (match.contains("values_prefix"))
    m.values_prefix =
        ParseRecordValues(match["values_prefix"], at + ".values_prefix");
  return rule;
}

// A pattern is an object; its "event", when given, must name a kind of
// event that exists, and each of its fields one that such an event (or, with
// no "event", some event) can carry, so that a misspelt pattern is refused
// before anything runs instead of failing to match after it. |whose| names
// the list for the message ("step 2", "the final expectations").
std::string ParsePattern(const json& value, const std::string& where,
                         const std::string& whose) {
  CheckObject(value, where);
  // Stays empty without an "event", which makes the field test and the messages below speak of
  // events in general.
  std::string kind;
  if (value.contains("event")) {
    kind = Text(value["event"], where + ".event");
    if (!IsEventKind(kind))
      Bad(where + ".event", "no event is called \"" + kind + "\"");
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (IsEventField(kind, it.key())) continue;
    const std::string field = "unknown field \"" + it.key() +
                              "\" in a pattern of " + whose;
    if (kind.empty())
      Bad(where, field + ": no event has it (events have " +
                     EventFieldList(kind) + ")");
    Bad(where, field + " for an \"" + kind + "\" event (it has " +
                   EventFieldList(kind) + ")");
  }
  // The checked pattern is handed on as JSON text, not as a parsed value.
  return value.dump();
}

// Keeps the order of the list. An entry is either a pattern or {"none": pattern}, which marks the
// pattern as one that must be absent. The same function serves the lists of single steps and the
// final one, and |whose| tells them apart in messages.
std::vector<Expectation> ParseExpectations(const json& value,
                                           const std::string& where,
                                           const std::string& whose) {
  if (!value.is_array()) Bad(where, "expected a list of event patterns");
  std::vector<Expectation> expectations;
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    const json& entry = value[i];
    CheckObject(entry, at);
    Expectation expectation;
    if (entry.contains("none")) {
      // Otherwise fields written beside "none" would be dropped without a word, as only the inner
      // pattern is parsed.
      if (entry.size() != 1) Bad(at, "\"none\" stands alone in its entry");
      expectation.absent = true;
      expectation.pattern = ParsePattern(entry["none"], at + ".none", whose);
    } else {
      expectation.pattern = ParsePattern(entry, at, whose);
    }
    expectations.push_back(std::move(expectation));
  }
  return expectations;
}

// Holds what the checks between sections need while one scenario is read. Nothing resets the
// fields, so an instance serves a single Parse, and ParseScenario makes a new one each time.
class Parser {
 public:
  explicit Parser(std::string base_dir) : base_dir_(std::move(base_dir)) {}

  Scenario Parse(const json& root) {
    CheckObject(root, "scenario");
    CheckKeys(root,
              {"process_type", "args", "sandbox", "frames", "prompt",
               "prompt_rules", "async_calls", "async", "async_rules", "steps",
               "expect"},
              "scenario");
    Scenario scenario;
    if (root.contains("process_type")) {
      scenario.process_type = Text(root["process_type"], "process_type");
      if (scenario.process_type.empty())
        Bad("process_type", "empty process type");
    }
    if (root.contains("args")) {
      const json& args = root["args"];
      if (!args.is_array()) Bad("args", "expected a list of strings");
      for (size_t i = 0; i < args.size(); ++i)
        scenario.args.push_back(
            Text(args[i], "args[" + std::to_string(i) + "]"));
    }
    if (root.contains("sandbox")) {
      scenario.sandbox = Flag(root["sandbox"], "sandbox");
      // A refusal text, when there is one, becomes the message; it matters only if the scenario
      // asks for the sandbox.
      if (scenario.sandbox && cefsim::SubProcess::SandboxRefusal())
        Bad("sandbox", cefsim::SubProcess::SandboxRefusal());
    }
    // Must follow "process_type" and precede "frames", the async section and the steps, which all
    // consult it. Without the field, the default in Scenario decides.
    renderer_ = scenario.process_type == "renderer";
    if (root.contains("frames")) {
      const json& frames = root["frames"];
      if (!frames.is_array()) Bad("frames", "expected a list");
      // An empty list passes for other process types, since it asks for nothing.
      if (!renderer_ && !frames.empty())
        Bad("frames", "a \"" + scenario.process_type +
                          "\" process has no browser; frames need "
                          "\"process_type\": \"renderer\"");
      for (size_t i = 0; i < frames.size(); ++i) {
        const std::string where = "frames[" + std::to_string(i) + "]";
        FrameSpec frame = ParseFrame(frames[i], base_dir_, where);
        // Added in list order, so a parent has to stand before its children.
        AddFrame(frame, where, /*may_exist=*/false);
        scenario.frames.push_back(std::move(frame));
      }
    }
    if (root.contains("prompt")) {
      const json& prompt = root["prompt"];
      // A single mode is short for a list of one: "echo" and ["echo"] give the same prompts. An
      // empty list is refused because it would name no mode at all.
      if (prompt.is_array()) {
        if (prompt.empty()) Bad("prompt", "empty list");
        for (size_t i = 0; i < prompt.size(); ++i)
          scenario.prompts.push_back(
              ParsePromptMode(prompt[i], "prompt[" + std::to_string(i) + "]"));
      } else {
        scenario.prompts.push_back(ParsePromptMode(prompt, "prompt"));
      }
    }
    if (root.contains("prompt_rules")) {
      const json& rules = root["prompt_rules"];
      if (!rules.is_array()) Bad("prompt_rules", "expected a list");
      for (size_t i = 0; i < rules.size(); ++i)
        scenario.prompt_rules.push_back(ParsePromptRule(
            rules[i], "prompt_rules[" + std::to_string(i) + "]"));
    }
    // Runs after "args" because it may append a switch to them, and after renderer_ is set.
    ParseAsync(root, &scenario);
    if (root.contains("steps")) {
      const json& steps = root["steps"];
      if (!steps.is_array()) Bad("steps", "expected a list");
      for (size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "steps[" + std::to_string(i) + "]";
        // A copy, because "expect" has to be erased before ParseStep, which wants exactly one key:
        // {"wait": {"ms": 5}, "expect": []} is passed on as {"wait": {"ms": 5}}.
        json step = steps[i];
        std::vector<Expectation> expect;
        if (step.is_object() && step.contains("expect")) {
          expect = ParseExpectations(step["expect"], where + ".expect",
                                     "step " + std::to_string(i + 1));
          step.erase("expect");
        }
        // One entry goes into each list per step, an empty expectation list included, so that
        // index i means the same step in both.
        scenario.steps.push_back(ParseStep(step, where, i + 1));
        scenario.step_expectations.push_back(std::move(expect));
        // The index is compared only after the step is parsed, so a malformed exit step is
        // reported for its own fault first.
        if (std::holds_alternative<ExitStep>(scenario.steps.back()) &&
            i + 1 != steps.size())
          Bad(where, "\"exit\" must be the last step");
      }
    }
    if (root.contains("expect"))
      scenario.expectations =
          ParseExpectations(root["expect"], "expect", "the final expectations");
    // Waits until the steps are read, because a load step can add the frame a rule names. An empty
    // name is not looked up.
    for (size_t i = 0; i < async_rule_frames_.size(); ++i)
      if (!async_rule_frames_[i].first.empty())
        CheckFrame(async_rule_frames_[i].first, async_rule_frames_[i].second);
    // Also needs all steps: a late load can make the main frame remote, which lifts the
    // restriction.
    for (size_t i = 0; i < scenario.prompt_rules.size(); ++i)
      CheckRuleCanMatch(scenario.prompt_rules[i].match,
                        "prompt_rules[" + std::to_string(i) + "].match.frame");
    return scenario;
  }

 private:
  // Registers a frame and keeps the tree rules: one main frame, and parents before children.
  // |may_exist| is true for load steps, which may name a frame that is already there, and false
  // for "frames", where a repeated name is an error.
  void AddFrame(const FrameSpec& frame, const std::string& where,
                bool may_exist) {
    // Taken before the insertion below, since the later branches need to know whether the name is
    // new.
    const bool exists = names_.count(frame.name) != 0;
    if (exists && !may_exist)
      Bad(where, "frame \"" + Utf16ToUtf8(frame.name) + "\" listed twice");
    if (frame.parent.empty()) {
      // Only a new name can be a second main frame. Loading a known frame again without "parent"
      // passes and leaves main_ as it is.
      if (!exists && has_main_ && frame.parent.empty())
        Bad(where, "a second frame without \"parent\" (the main frame is \"" +
                       Utf16ToUtf8(main_) + "\")");
      if (!exists) {
        has_main_ = true;
        main_ = frame.name;
      }
    } else if (names_.count(frame.parent) == 0) {
      Bad(where, "parent frame \"" + Utf16ToUtf8(frame.parent) +
                     "\" does not exist (parents come before children)");
    }
    // Inserted after the parent check, so that a new frame naming itself as its parent is refused.
    names_.insert(frame.name);
    // Comes after main_ is set, so the first document of the main frame counts too. The flag is
    // not cleared when a later load is local.
    if (frame.name == main_ && frame.remote) main_ever_remote_ = true;
  }

  // While the main frame is in this process, every synchronous call, a
  // child's too, prompts through the main frame: a rule that wants a child's
  // synchronous call could never answer one.
  void CheckRuleCanMatch(const PromptMatch& m, const std::string& where) {
    // Record values count as a wish for synchronous calls even without "sync". With a local main
    // frame "m" and a child "c", a rule for "c" with "sync": true is refused; with no "sync" and
    // no values it passes.
    const bool sync_only = (m.sync && *m.sync) || m.values || m.values_prefix;
    if (!m.frame || !sync_only || main_ever_remote_ || *m.frame == main_)
      return;
    Bad(where, "frame \"" + Utf16ToUtf8(*m.frame) +
                   "\" never sees a synchronous call: while the main frame \"" +
                   Utf16ToUtf8(main_) +
                   "\" is local, every frame's calls prompt through it");
  }

  void ParseAsync(const json& root, Scenario* scenario) {
    if (root.contains("async_calls")) {
      // An explicit false is accepted for any process type; only true needs a renderer.
      scenario->async_calls = Flag(root["async_calls"], "async_calls");
      if (!renderer_ && scenario->async_calls)
        Bad("async_calls", "only a renderer has async calls");
    }
    // The switch that turns the page call on, given once.
    const std::string async_switch =
        std::string("--") + pelk_wire::kAsyncCallSwitch;
    bool has_switch = false;
    // Compares whole arguments, so a switch already written in "args" is found and not appended a
    // second time.
    for (const std::string& arg : scenario->args)
      has_switch = has_switch || arg == async_switch;
    if (scenario->async_calls && !has_switch)
      scenario->args.push_back(async_switch);
    // Presence decides, not value: "async_calls": false sets this as well.
    scenario->answers_async = root.contains("async_calls") ||
                              root.contains("async") ||
                              root.contains("async_rules");
    if (root.contains("async")) {
      const json& value = root["async"];
      if (value.is_string()) {
        if (value.get<std::string>() != "echo")
          Bad("async", "expected \"echo\" or an object with one of "
                       "\"answer\", \"reject\", \"never\", \"echo\"");
        // The bare string is short for {"echo": true}, without a delay.
        scenario->async_default.kind = AsyncAnswer::Kind::kEcho;
      } else {
        CheckObject(value, "async");
        CheckKeys(value, {"answer", "reject", "never", "echo", "delay_ms"},
                  "async");
        scenario->async_default = ParseAsyncAnswer(value, "async");
      }
    }
    // Leaves only after the default has been read, as "async" may stand without any rules.
    if (!root.contains("async_rules")) return;
    const json& rules = root["async_rules"];
    if (!rules.is_array()) Bad("async_rules", "expected a list");
    for (size_t i = 0; i < rules.size(); ++i) {
      const std::string where = "async_rules[" + std::to_string(i) + "]";
      const json& value = rules[i];
      CheckObject(value, where);
      CheckKeys(value, {"match", "answer", "reject", "never", "echo", "delay_ms"},
                where);
      AsyncRule rule;
      // Gets the whole rule, since the answer's fields stand beside "match" and not in an object
      // of their own.
      rule.answer = ParseAsyncAnswer(value, where);
      if (value.contains("match")) {
        const json& match = value["match"];
        const std::string at = where + ".match";
        CheckObject(match, at);
        CheckKeys(match, {"frame", "args", "args_prefix"}, at);
        if (match.contains("frame")) {
          rule.match.frame = Text16(match["frame"], at + ".frame");
          // Checked once every frame of the scenario is known.
          async_rule_frames_.emplace_back(*rule.match.frame, at + ".frame");
        }
        if (match.contains("args"))
          rule.match.args = ParseArgPatterns(match["args"], at + ".args");
        if (match.contains("args_prefix"))
          rule.match.args_prefix =
              ParseArgPatterns(match["args_prefix"], at + ".args_prefix");
      }
      scenario->async_rules.push_back(std::move(rule));
    }
  }

  void CheckFrame(const std::u16string& name, const std::string& where) {
    if (names_.count(name) == 0)
      Bad(where, "unknown frame \"" + Utf16ToUtf8(name) + "\"");
  }

  // The single key picks the kind, and each branch checks its own body and returns its own step
  // type. Steps are parsed in order, so a frame must come from "frames" or an earlier load.
  // |step_number| counts from 1 and serves only the default await id.
  Step ParseStep(const json& value, const std::string& where,
                 size_t step_number) {
    CheckObject(value, where);
    if (value.size() != 1)
      Bad(where, "a step is an object with exactly one of \"message\", "
                 "\"load\", \"evaluate\", \"await\", \"wait\", \"exit\"");
    const std::string kind = value.begin().key();
    const json& body = value.begin().value();
    const std::string at = where + "." + kind;
    // Waiting and exiting need no frame, so those two steps are open to every process type. An
    // unknown kind also passes here and is refused at the end.
    if (!renderer_ && (kind == "message" || kind == "load" ||
                       kind == "evaluate" || kind == "await"))
      Bad(at, "only a renderer has frames; a \"" + kind +
                  "\" step needs \"process_type\": \"renderer\"");
    if (kind == "message") {
      CheckObject(body, at);
      CheckKeys(body, {"frame", "name", "args", "shared"}, at);
      MessageStep step;
      step.frame = Text16(Member(body, "frame", at), at + ".frame");
      CheckFrame(step.frame, at + ".frame");
      step.name = Text16(Member(body, "name", at), at + ".name");
      if (body.contains("args")) {
        const json& args = body["args"];
        if (!args.is_array()) Bad(at + ".args", "expected a list");
        for (size_t i = 0; i < args.size(); ++i)
          step.args.push_back(
              ParseArg(args[i], at + ".args[" + std::to_string(i) + "]"));
      }
      if (body.contains("shared")) {
        // Presence is enough: an empty "args" list beside "shared" is refused too.
        if (body.contains("args"))
          Bad(at, "a shared-memory message has no \"args\"");
        step.shared = ParseShared(body["shared"], at + ".shared");
      }
      return step;
    }
    if (kind == "load") {
      // The frame is named by "frame" here, as in the other steps; "name"
      // as in "frames" is taken too.
      json frame = body;
      if (frame.is_object() && frame.contains("frame")) {
        if (frame.contains("name")) Bad(at, "both \"frame\" and \"name\"");
        // Renamed so that ParseFrame can serve both spellings. Its messages therefore speak of
        // ".name" even when the scenario wrote "frame".
        frame["name"] = frame["frame"];
        frame.erase("frame");
      }
      LoadStep step;
      step.frame = ParseFrame(frame, base_dir_, at);
      // Registers the frame at once, so that the steps after this one can name it.
      AddFrame(step.frame, at, /*may_exist=*/true);
      return step;
    }
    if (kind == "evaluate") {
      CheckObject(body, at);
      CheckKeys(body,
                {"frame", "script", "ack", "control_block",
                 "control_block_size", "timeout_ms"},
                at);
      EvaluateStep step;
      step.frame = Text16(Member(body, "frame", at), at + ".frame");
      CheckFrame(step.frame, at + ".frame");
      step.script = Text16(Member(body, "script", at), at + ".script");
      if (body.contains("ack")) {
        // Null clears the acknowledgement, while leaving the field out keeps the default of
        // EvaluateStep.
        if (body["ack"].is_null())
          step.ack.reset();
        else
          step.ack = static_cast<uint8_t>(
              Integer(body["ack"], 0, 255, at + ".ack"));
        // An empty optional equals no value, so null passes this test.
        if (step.ack == pelk_hostkit::kStateReady)
          Bad(at + ".ack", "2 is StateReady itself: it would not end the "
                           "renderer's wait (use null to never acknowledge)");
      }
      // Tested before either field is read, so that the conflict is reported rather than a fault
      // in one of them.
      if (body.contains("control_block") && body.contains("control_block_size"))
        Bad(at, "\"control_block\" names a block that hostsim does not "
                "create, so \"control_block_size\" cannot apply");
      if (body.contains("timeout_ms"))
        step.timeout = std::chrono::milliseconds(Integer(
            body["timeout_ms"], 1, 3600 * 1000, at + ".timeout_ms"));
      if (body.contains("control_block")) {
        step.control_block =
            Text(body["control_block"], at + ".control_block");
        if (step.control_block.empty())
          Bad(at + ".control_block", "empty name");
      }
      if (body.contains("control_block_size"))
        step.control_block_size = static_cast<size_t>(
            Integer(body["control_block_size"], 1, 1 << 20,
                    at + ".control_block_size"));
      return step;
    }
    if (kind == "await") {
      CheckObject(body, at);
      CheckKeys(body, {"frame", "script", "id", "timeout_ms", "wait"}, at);
      AwaitStep step;
      step.frame = Text16(Member(body, "frame", at), at + ".frame");
      CheckFrame(step.frame, at + ".frame");
      step.script = Text16(Member(body, "script", at), at + ".script");
      // The third step gets "await-3", whatever kinds the steps before it are.
      step.id = body.contains("id") ? Text(body["id"], at + ".id")
                                    : "await-" + std::to_string(step_number);
      // insert() reports false for an id already present. Default ids are in the same set, so an
      // explicit "await-3" elsewhere collides with the default of step 3.
      if (!await_ids_.insert(step.id).second)
        Bad(at + ".id", "the id \"" + step.id +
                            "\" is another await step's: each result must "
                            "name its own request");
      if (body.contains("timeout_ms"))
        step.timeout = std::chrono::milliseconds(Integer(
            body["timeout_ms"], 1, 3600 * 1000, at + ".timeout_ms"));
      if (body.contains("wait")) step.wait = Flag(body["wait"], at + ".wait");
      return step;
    }
    if (kind == "wait") {
      CheckObject(body, at);
      CheckKeys(body, {"ms"}, at);
      WaitStep step;
      // Zero is allowed here, unlike in the timeouts, which start at 1 ms; the upper limit is one
      // hour for both.
      step.ms = Integer(Member(body, "ms", at), 0, 3600 * 1000, at + ".ms");
      return step;
    }
    if (kind == "exit") {
      ExitStep step;
      // The body is the code itself, as in {"exit": 0}, not an object. Integer keeps it within 32
      // bits, so the cast loses nothing.
      step.code = static_cast<int32_t>(
          Integer(body, std::numeric_limits<int32_t>::min(),
                  std::numeric_limits<int32_t>::max(), at));
      return step;
    }
    Bad(where, "unknown step \"" + kind + "\"");
  }

  std::string base_dir_;
  bool renderer_ = true;
  // The frames named so far, by "frames" and by load steps; none is removed.
  std::set<std::u16string> names_;
  bool has_main_ = false;
  // The first frame added without a parent; it has no meaning until has_main_ is true.
  std::u16string main_;
  bool main_ever_remote_ = false;  // some document of the main frame is remote
  // Each frame name an async rule matches, with the path to report if the name turns out unknown.
  std::vector<std::pair<std::u16string, std::string>> async_rule_frames_;
  std::set<std::string> await_ids_;
};

// "at line L, column C" of the 1-based byte offset |byte| into |text|.
std::string Position(const std::string& text, size_t byte) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "at line " + std::to_string(line) + ", column " +
         std::to_string(column);
}

}  // namespace

// |scenario| is assigned only once Parse has returned, so a refusal leaves it unchanged. Malformed
// JSON is handled apart from a bad scenario because only there does a byte offset exist to turn
// into a line and column.
bool ParseScenario(const std::string& json_text, const std::string& base_dir,
                   Scenario* scenario, std::string* error) {
  json root;
  try {
    root = json::parse(json_text);
  } catch (const json::parse_error& e) {
    *error = "malformed JSON " + Position(json_text, e.byte);
    return false;
  }
  try {
    *scenario = Parser(base_dir).Parse(root);
  } catch (const BadScenario& e) {
    *error = e.what();
    return false;
  } catch (const json::exception&) {
    *error = "a value of an unexpected kind";
    return false;
  }
  return true;
}

// The directory of |path| becomes the base for script files: "runs/a.json" with the script file
// "x.js" reads "runs/x.js". Errors from ParseScenario get the path in front, as it knows only the
// text.
bool LoadScenario(const std::string& path, Scenario* scenario,
                  std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "cannot read scenario " + path;
    return false;
  }
  std::string text = ReadFile(path);
  std::string base = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, which stands for the current directory.
  if (base.empty()) base = ".";
  if (!ParseScenario(text, base, scenario, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace hostsim
