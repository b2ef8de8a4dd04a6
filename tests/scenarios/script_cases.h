// Script scenarios shared by the end-to-end tests on Linux (V8, hostsim run
// as a process) and on Windows (Duktape under Wine, the simulator in the test
// process): what a page or the host does and what the transcript must show.
// Only outcomes that are the same on both engines belong here; each platform's
// test file keeps its own harness and its engine's own cases.
#ifndef PELK_TESTS_SCENARIOS_SCRIPT_CASES_H_
#define PELK_TESTS_SCENARIOS_SCRIPT_CASES_H_

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace script_cases {

using nlohmann::json;

// A frame of a scenario, at https://<name>.test/.
inline json Frame(const std::string& name, const std::string& script,
                  const std::string& parent = "") {
  json frame = {{"name", name},
                {"url", "https://" + name + ".test/"},
                {"script", script}};
  if (!parent.empty())
    frame["parent"] = parent;
  return frame;
}

// Bytes as upper-case hex pairs split by spaces, the form of the record
// tables below.
inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    if (!hex.empty())
      hex += ' ';
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// The frame and "args" of each message event, in order, the form in which
// MessageScenario gives them.
inline json FramesAndArgs(const std::vector<json>& messages) {
  json found = json::array();
  for (const json& m : messages)
    found.push_back({{"frame", m.value("frame", "")}, {"args", m["args"]}});
  return found;
}

// A whole scenario and the messages it must send, as FramesAndArgs gives
// them.
struct MessageScenario {
  json scenario;
  json messages;
};

inline json FromMain(json args) {
  return {{"frame", "main"}, {"args", std::move(args)}};
}

// A child frame's call is sent from the main frame.
inline const MessageScenario kChildFrameCall = {
    {{"frames",
      {Frame("main", ""), Frame("child", "executeInPelk('c')", "main")}}},
    json::array({FromMain(json::array({{{"string", "c"}}}))})};

// The functions are ordinary properties of each document's own global: a
// page may replace or delete them, and the next document has them again
// with nothing else the first page left behind.
inline const MessageScenario kFreshDocuments = {
    {{"frames",
      {Frame("main",
             "var send = executeInPelk;"
             "executeInPelk = 1;"
             "var replaced = executeInPelk === 1;"
             "var deleted = delete executeInPelkSync;"
             "Math.mark = 1;"
             "send(replaced, deleted, typeof executeInPelkSync);")}},
     {"steps",
      {{{"load",
         {{"frame", "main"},
          {"url", "https://main.test/next"},
          {"script",
           "executeInPelk(typeof executeInPelk, typeof executeInPelkSync,"
           " typeof send, typeof Math.mark)"}}}}}}},
    json::array(
        {FromMain(json::array({{{"bool", true}}, {{"bool", true}},
                               {{"string", "undefined"}}})),
         FromMain(json::array({{{"string", "function"}},
                               {{"string", "function"}},
                               {{"string", "undefined"}},
                               {{"string", "undefined"}}}))})};

// executeInPelk(<arguments>) sends one message with these entries.
struct EntryCase {
  const char* arguments;
  json args;
  int own_messages = 0;  // sent by the arguments themselves, before
};

inline const json kNullEntry = {{"null", nullptr}};

inline const EntryCase kEntryCases[] = {
    {"", json::array()},
    {"true, 7, 2.5, 's'",
     {{{"bool", true}}, {{"int", 7}}, {{"double", 2.5}}, {{"string", "s"}}}},
    {"'s', {}, 7", {{{"string", "s"}}, kNullEntry, {{"int", 7}}}},
    {"null, undefined, [], function() {}, {}",
     {kNullEntry, kNullEntry, kNullEntry, kNullEntry, kNullEntry}},
    // Objects, whatever they wrap, and symbols have no entry type.
    {"new Boolean(true), new Date(0), Symbol('s')",
     {kNullEntry, kNullEntry, kNullEntry}},
    {"3000000000, -1, 2147483647, -2147483648, 2147483648",
     {{{"double", 3000000000.0}},
      {{"int", -1}},
      {{"int", 2147483647}},
      {{"int", -2147483648}},
      {{"double", 2147483648.0}}}},
    // CEF's list stores 0 for a non-finite double, as base::Value does.
    {"6 / 3, 0.1 + 0.2, NaN, 1 / 0",
     {{{"int", 2}},
      {{"double", 0.1 + 0.2}},
      {{"double", 0.0}},
      {{"double", 0.0}}}},
    {"'h\\u00e9', 'a\\u0000b', '\\ud83d\\ude00', '\xF0\x9F\x98\x80'",
     {{{"string", "h\u00e9"}},
      {{"string", std::string("a\0b", 3)}},
      {{"string", "\xF0\x9F\x98\x80"}},
      {{"string", "\xF0\x9F\x98\x80"}}}},
    {"executeInPelk(1) === undefined", {{{"bool", true}}}, 1},
};

// executeInPelkSync(<arguments>) prompts with the record of these bytes.
struct RecordCase {
  const char* arguments;
  const char* record;
  const char* text = nullptr;  // the whole prompt text, where checked
};

inline const RecordCase kRecordCases[] = {
    {"", "08 00 00 00 00 00 00 00"},
    {"null, undefined, {}", "08 00 00 00 03 00 00 00"},
    // The overview's example: 20 bytes, 28 characters.
    {"'ab', 7", "14 00 00 00 02 00 00 00 00 02 00 00 00 61 62 02 07 00 00 00",
     "type=executeInPelkSync;data=FAAAAAIAAAAAAgAAAGFiAgcAAAA="},
    {"'ab', 7, true, null, 2.5",
     "1F 00 00 00 05 00 00 00 00 02 00 00 00 61 62 02 07 00 00 00 01 01 03 "
     "00 00 00 00 00 00 04 40"},
    {"'\\u00e9'", "0F 00 00 00 01 00 00 00 00 02 00 00 00 C3 A9"},
    {"'a\\u0000b'", "10 00 00 00 01 00 00 00 00 03 00 00 00 61 00 62"},
    {"'\\ud800'", "10 00 00 00 01 00 00 00 00 03 00 00 00 EF BF BD"},
    {"-1, 1.5",
     "16 00 00 00 02 00 00 00 02 FF FF FF FF 03 00 00 00 00 00 00 F8 3F"},
    {"3000000000", "11 00 00 00 01 00 00 00 03 00 00 00 C0 0B 5A E6 41"},
};

// How many bytes a record of the table has.
inline int RecordLength(const RecordCase& c) {
  return static_cast<int>((std::strlen(c.record) + 1) / 3);
}

// A main frame runs |script| while the host answers prompts with |prompt|;
// the page then sends one message with |returned|.
struct PromptCase {
  const char* what;
  json prompt;
  const char* script;
  json returned;
};

inline const PromptCase kPromptCases[] = {
    {"answered", {{"answer", "host says \u00e9"}},
     "executeInPelk(executeInPelkSync(1))",
     {{{"string", "host says \u00e9"}}}},
    {"cancelled", {{"cancel", true}},
     "executeInPelk(executeInPelkSync(1) === null)", {{{"bool", true}}}},
    {"page's own prompt", {{"answer", "host"}},
     "prompt = function(t) { return 'own'; };"
     "executeInPelk(executeInPelkSync(7))",
     {{{"string", "own"}}}},
};

// Synchronous calls too large for the dialog's message (Chromium cuts it to
// 10,240 units) reach the host whole, through the prompt's default text. One
// page makes them all, each a string of |units| hexadecimal digits and an
// e-acute; the host, which prints each long string as its size and SHA-256,
// answers "whole".
struct LargeSyncCase {
  size_t units;       // digits, a multiple of 16
  size_t utf8_bytes;  // the string's UTF-8 size: units + 2
  size_t record;      // 8 + 5 + utf8_bytes
  const char* sha256;
};

inline const LargeSyncCase kLargeSyncCases[] = {
    {20480, 20482, 20495,
     "3b1f3b8875f99302069db931a38e5e7ab8e7adb0030ffc4f3211d559b8213bd7"},
    {1048576, 1048578, 1048591,
     "aa732c8e54abf10e56fe06e1469d937b4f9a1f994f9c0c3c47820e07e574e85a"},
    // About the largest that Chromium's message limit lets through.
    {41943040, 41943042, 41943055,
     "bc43bbd2495d22c72eb398bea0589a0f9d0818f060e3a98c808a8b49039c398c"},
};

inline json LargeSyncScenario() {
  std::string script =
      "function text(n) { return '0123456789abcdef'.repeat(n / 16) + "
      "'\\u00e9'; }\nvar answers = [];\n";
  for (const LargeSyncCase& c : kLargeSyncCases)
    script += "answers.push(executeInPelkSync(text(" + std::to_string(c.units) +
              ")));\n";
  script += "executeInPelk.apply(null, answers);";
  return {{"frames", {Frame("main", script)}},
          {"prompt", {{"answer", "whole"}}}};
}

// Checks one prompt of LargeSyncScenario against its case; empty when it
// holds, else what differs.
inline std::string LargeSyncMismatch(const json& prompt, const LargeSyncCase& c) {
  const json wanted_string = {{"bytes", c.utf8_bytes}, {"sha256", c.sha256}};
  const json& value = prompt["record"]["values"][0]["string"];
  if (prompt.value("text", "") != "type=executeInPelkSync;data=@default")
    return "text " + prompt.value("text", "");
  if (prompt["default"].value("bytes", size_t{0}) != (c.record + 2) / 3 * 4)
    return "default " + prompt["default"].dump();
  if (prompt["record"]["length"] != c.record)
    return "record length " + prompt["record"]["length"].dump();
  if (value["bytes"] != wanted_string["bytes"] ||
      value["sha256"] != wanted_string["sha256"])
    return "value " + value.dump();
  return "";
}

// Calls whose messages Chromium could not carry (it ends a sender at 128
// MiB) throw an Error in the page and send nothing; the renderer lives on
// and its next call works. The page sends what it caught.
inline const MessageScenario kCallsBeyondTheLimit = {
    {{"frames",
      {Frame("main",
             "var sent = 'not thrown', synced = 'not thrown';\n"
             "try { executeInPelk('x'.repeat(130 * 1024 * 1024)); }\n"
             "catch (e) { sent = (e instanceof Error) + ' ' + e.message; }\n"
             "try { executeInPelkSync('x'.repeat(100 * 1024 * 1024)); }\n"
             "catch (e) { synced = (e instanceof Error) + ' ' + e.message; }\n"
             "executeInPelk(sent, synced, executeInPelkSync('after'));")}},
     {"prompt", {{"answer", "alive"}}}},
    json::array({FromMain(json::array(
        {{{"string",
           "true executeInPelk: the call's message of 136319021 bytes is "
           "beyond Chromium's limit of 134217728"}},
         {{"string",
           "true executeInPelkSync: the call's record of 104857613 bytes "
           "needs a prompt of 279624508 bytes, beyond Chromium's limit of "
           "134217728"}},
         {{"string", "alive"}}}))})};

// A cross-site child frame in a process of its own, where the main frame is
// remote: its calls go out through the child itself, the synchronous one
// through the child's own prompt, with the child's URL as the origin.
inline json CrossSiteChildScenario() {
  json main = Frame("main", "");
  main["remote"] = true;
  return {{"frames",
           {main, Frame("child",
                        "executeInPelk('from child', "
                        "executeInPelkSync('sync from child'));",
                        "main")}},
          {"prompt_rules",
           {{{"match",
              {{"frame", "child"},
               {"origin_url", "https://child.test/"},
               {"values", {{{"string", "sync from child"}}}}}},
             {"answer", "child answered"}}}},
          {"prompt", {{"cancel", true}}}};
}

inline const json kCrossSiteChildMessages = json::array(
    {{{"frame", "child"},
      {"args",
       {{{"string", "from child"}}, {{"string", "child answered"}}}}}});

// EvaluateJavaScript of |script| hands off |result| (null: no result).
struct OutcomeCase {
  const char* script;
  json result;
};

inline const OutcomeCase kOutcomeCases[] = {
    {"1 + 1", "2"},
    {"2", "2"},
    {"-1", "-1"},
    {"-2147483648", "-2147483648"},
    {"-0", "-0.000000"},
    {"0.1 + 0.2", "0.300000"},
    {"false", "false"},
    {"'abc'", "abc"},
    {"'caf\\u00e9!'", "caf\u00e9!"},
    {"3000000000", "3000000000.000000"},
    {"1e300",
     "1000000000000000052504760255204420248704468581108159154915854115511802"
     "4579889081957863713750804478640437044438328838781769425232353604305756"
     "4479218478670698284838720092657580373783023379478809005936895323497079"
     "9945081119038967640880074652742780142494579258788820056842838115669472"
     "196386865459400540160.000000"},
    {"throw new Error('boom')", "Uncaught Error: boom"},
    {"'Uncaught Error: boom'", "Uncaught Error: boom"},
    {"var x = 1; if (x) { 'then' } else { 'else' }", "then"},
    {"undefined", nullptr},
    {"({})", nullptr},
    {"new Date(0)", nullptr},
    {"", nullptr},
};

// Messages that are not a well-formed EvaluateJavaScript request: the
// renderer does not handle them, and their script never runs.
struct MalformedCase {
  const char* what;
  const char* name;
  json args;
};

inline const json kTouch = {{"string", "touched = 1"}};
inline const json kUnusedBlock = {{"string", "pelk-unused"}};

inline const MalformedCase kMalformedCases[] = {
    {"letter case", "evaluatejavascript", {kUnusedBlock, kTouch}},
    {"one entry", "EvaluateJavaScript", {kTouch}},
    {"three entries", "EvaluateJavaScript", {kUnusedBlock, kTouch, kTouch}},
};

// Evaluated after the malformed requests: none of them ran.
inline constexpr char kUntouchedProbe[] = "typeof touched";
inline constexpr char kUntouchedResult[] = "undefined";

}  // namespace script_cases

#endif  // PELK_TESTS_SCENARIOS_SCRIPT_CASES_H_
