// "EvaluateJavaScriptAwait" in real V8, through hostsim: values, thrown and
// rejected outcomes, Promises that settle later, documents that go away
// first, results too large for a list, a sandboxed renderer.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/hostsim_transcript.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;

// Results filters on this name, so other messages in a transcript do not change the counts.
constexpr char kResultName[] = "EvaluateJavaScriptAwaitResult";

// One scenario step that sends a request to a frame. The order of the two strings matters: the id
// first, which comes back with the result, then the script.
json Await(const std::string& id, const std::string& script,
           const std::string& frame = "main") {
  return {{"message",
           {{"frame", frame},
            {"name", "EvaluateJavaScriptAwait"},
            {"args", {{{"string", id}}, {{"string", script}}}}}}};
}

// Joins the prefix and the index, so 'c' and 3 give "c3" and a result can be matched to its table
// row. The buffer has room for the prefix, the 20 digits of the largest 64-bit size and the
// terminator.
std::string Id(char prefix, size_t i) {
  char id[24];
  std::snprintf(id, sizeof(id), "%c%zu", prefix, i);
  return id;
}

json Wait(int ms) { return {{"wait", {{"ms", ms}}}}; }

json Main(const std::string& script = "") {
  return {{"name", "main"}, {"url", "https://main.test/"}, {"script", script}};
}

// A braced list of steps arrives here as a JSON array, because its elements are objects and not
// key and value pairs. The sandbox key is left out unless asked for.
Transcript RunAwaits(json steps, bool sandbox = false) {
  json scenario = {{"frames", {Main()}}, {"steps", steps}};
  if (sandbox)
    scenario["sandbox"] = true;
  return RunHostsim(scenario);
}

// Keeps the transcript's order and takes both the list and the shared form. Tests that index into
// the result depend on that order.
std::vector<json> Results(const Transcript& t) {
  std::vector<json> results;
  for (const json& m : t.Of("message")) {
    if (m.value("name", "") == kResultName)
      results.push_back(m);
  }
  return results;
}

// The list form's id and JSON text, by id.
std::map<std::string, std::string> ListResults(const Transcript& t) {
  std::map<std::string, std::string> texts;
  for (const json& m : Results(t)) {
    // A result in the shared form has no "args" and counts as a failure here, so this helper suits
    // only runs whose results are all small. The dump is cut to keep a large result out of the
    // log.
    EXPECT_TRUE(m.contains("args")) << m.dump().substr(0, 300);
    if (!m.contains("args") || m["args"].size() != 2)
      continue;
    // A second result with the same id replaces the first, so a test that must rule out double
    // answers also has to check the size of Results.
    texts[m["args"][0]["string"]] = m["args"][1]["string"];
  }
  return texts;
}

// Lets a region be compared with the hash in the transcript instead of with its bytes. The format
// keeps leading zeros, so byte 10 gives "0a"; without them the digits would shift.
std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
         digest);
  std::string hex;
  char two[3];
  for (unsigned char b : digest) {
    std::snprintf(two, sizeof(two), "%02x", b);
    hex += two;
  }
  return hex;
}

// The shared form's region as the renderer lays it out.
std::string Region(const std::string& id, const std::string& json_text) {
  // The layout is 4 bytes of id length, 8 bytes of text length, both with the lowest byte first,
  // then the id and the text with no padding or terminator. An id of "from" starts the region with
  // 4, 0, 0, 0. The text length is widened to 64 bits before shifting, since shifts of up to 56
  // bits would be undefined on a 32-bit size.
  std::string region;
  region.reserve(12 + id.size() + json_text.size());
  for (int i = 0; i < 4; ++i)
    region.push_back(static_cast<char>(id.size() >> (8 * i)));
  for (int i = 0; i < 8; ++i)
    region.push_back(static_cast<char>(uint64_t{json_text.size()} >> (8 * i)));
  region.append(id);
  region.append(json_text);
  return region;
}

// Values and outcomes that are known when the script returns, or at its
// Promise's first turn, each with its exact text.
TEST(AwaitTest, OutcomesAsJsonText) {
  // Numbers without a JSON form become null, but -0 keeps its sign. The lone surrogate is written
  // as an escape because UTF-8 cannot carry it, while the accented letter is written as its two
  // raw bytes. Undefined and function members are left out of an object, but become null in an
  // array so that later elements keep their index. Members stay in the order they were added: b
  // comes before a.
  const struct {
    const char* script;
    // An object met twice side by side is no cycle and is written twice; only one that contains
    // itself is an error. The depth case starts with one array and wraps it 1001 times, which
    // makes 1002 levels against a limit of 1000.
    const char* json;
  } cases[] = {
      {"1 + 1", R"({"value":2,"type":"number"})"},
      {"[0.1 + 0.2, NaN, -0, 1e21, 2 ** 31, -Infinity]",
       R"({"value":[0.30000000000000004,null,-0,1e+21,2147483648,null],"type":"array"})"},
      {"'q\"\\\\\\n\\u00e9\\ud800'",
       "{\"value\":\"q\\\"\\\\\\n\xc3\xa9\\uD800\",\"type\":\"string\"}"},
      {"({b: 1, a: [1, 'x', null, undefined, () => 0], u: undefined, f() {},"
       " d: new Date(0), n: {}})",
       R"({"value":{"b":1,"a":[1,"x",null,null,null],"d":"1970-01-01T00:00:00.000Z","n":{}},"type":"object"})"},
      {"undefined", R"({"value":null,"type":"undefined"})"},
      {"null", R"({"value":null,"type":"null"})"},
      {"(function named() {})", R"({"value":null,"type":"function"})"},
      {"Symbol('s')", R"({"value":null,"type":"other"})"},
      {"new Date(1704164645678)",
       R"({"value":"2024-01-02T03:04:05.678Z","type":"date"})"},
      // The page's own JSON and toJSON are never asked.
      {"JSON.stringify = () => 'page'; ({x: 1, toJSON() { return 'no'; }})",
       R"({"value":{"x":1},"type":"object"})"},
      {"(() => { const a = {k: 1}; return [a, a]; })()",
       R"({"value":[{"k":1},{"k":1}],"type":"array"})"},
      {"Promise.resolve(5)", R"({"value":5,"type":"number"})"},
      {"Promise.resolve().then(() => ({late: true}))",
       R"({"value":{"late":true},"type":"object"})"},
      {"Promise.reject(42)",
       R"({"exception":{"kind":"rejected","name":"","message":"","line":null,"column":null,"stack":null,"value":42}})"},
      {"({then(ok, fail) { ok('first'); fail('no'); ok('again'); }})",
       R"({"value":"first","type":"string"})"},
      {"(() => { const a = {}; a.self = [a]; return a; })()",
       R"({"error":{"code":"cycle","message":"the value contains itself"}})"},
      {"(() => { let a = []; for (let i = 0; i < 1001; i++) a = [a]; return a;"
       " })()",
       R"({"error":{"code":"too_deep","message":"the value is nested more than 1000 levels deep"}})"},
  };
  // All scripts run in turn in the same document, so what one changes stays for the next: the
  // replaced JSON.stringify is still in place for the cases after it.
  json steps = json::array();
  for (size_t i = 0; i < std::size(cases); ++i)
    steps.push_back(Await(Id('c', i), cases[i].script));
  const Transcript t = RunAwaits(steps);
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::map<std::string, std::string> texts = ListResults(t);
  // Counts answers and not ids, so the thenable that calls its callbacks three times must still
  // give a single result.
  EXPECT_EQ(Results(t).size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].script);
    const auto found = texts.find(Id('c', i));
    ASSERT_NE(found, texts.end());
    EXPECT_EQ(found->second, cases[i].json);
  }
}

// The parts of an outcome that depend on the engine's texts: checked by
// field.
TEST(AwaitTest, ExceptionsAndFailuresByField) {
  const struct {
    const char* script;
    const char* member;  // "exception" or "error"
    // Only the fields listed are compared, and a nullptr expects an explicit JSON null.
    json fields;
  } cases[] = {
      {"\n  missing.call()", "exception",
       {{"kind", "thrown"}, {"name", "ReferenceError"},
        {"message", "missing is not defined"}, {"line", 2}, {"column", 3},
        {"stack", nullptr}}},
      {"throw 'text'", "exception", {{"kind", "thrown"}, {"name", ""}}},
      {"(", "exception", {{"kind", "thrown"}, {"name", "SyntaxError"}}},
      {"Promise.reject(new TypeError('bad'))", "exception",
       {{"kind", "rejected"}, {"name", "TypeError"}, {"message", "bad"},
        {"line", 1}, {"column", 16}}},
      {"({then() { throw new RangeError('r'); }})", "exception",
       {{"kind", "rejected"}, {"name", "RangeError"}, {"message", "r"}}},
      {"({get then() { throw new Error('g'); }})", "exception",
       {{"kind", "rejected"}, {"name", "Error"}, {"message", "g"}}},
      {"Object.defineProperty({}, 'g', {enumerable: true,"
       " get() { throw new Error('no'); }})",
       "error", {{"code", "read_failed"}}},
  };
  json steps = json::array();
  for (size_t i = 0; i < std::size(cases); ++i)
    steps.push_back(Await(Id('e', i), cases[i].script));
  const Transcript t = RunAwaits(steps);
  const std::map<std::string, std::string> texts = ListResults(t);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].script);
    const auto found = texts.find(Id('e', i));
    ASSERT_NE(found, texts.end());
    const json outcome = json::parse(found->second);
    // The outcome is const, and operator[] on a const json requires the key to exist, so a missing
    // member has to end the test before the loop.
    ASSERT_TRUE(outcome.contains(cases[i].member)) << found->second;
    for (const auto& [key, value] : cases[i].fields.items())
      EXPECT_EQ(outcome[cases[i].member][key], value) << key << " in "
                                                      << found->second;
  }
}

// The renderer does not block on a pending Promise: the result comes when
// the timer settles it, not before, and other requests are answered
// meanwhile.
TEST(AwaitTest, PromisesSettledByTimersArriveWhenTheySettle) {
  // "now" is sent last but has no timer to wait for. The final wait of 600 ms leaves ample room
  // after the longest timer, 150 ms.
  const Transcript t = RunAwaits(
      {Await("late", "new Promise(r => setTimeout(() => r({done: true}), 150))"),
       Await("thenable", "({then(ok) { setTimeout(() => ok(7), 100); }})"),
       Await("rejected", "new Promise((_, no) => setTimeout("
                         "() => no(new Error('later')), 100))"),
       Await("now", "'now'"), Wait(600)});
  std::vector<std::string> order;
  for (const json& m : Results(t))
    order.push_back(m["args"][0]["string"]);
  ASSERT_EQ(order.size(), 4u);
  // Only the first and last places are fixed: the two requests in between both use 100 ms timers
  // and may arrive in either order.
  EXPECT_EQ(order[0], "now");
  EXPECT_EQ(order[3], "late");
  const std::map<std::string, std::string> texts = ListResults(t);
  EXPECT_EQ(texts.at("late"), R"({"value":{"done":true},"type":"object"})");
  EXPECT_EQ(texts.at("thenable"), R"({"value":7,"type":"number"})");
  const json rejected = json::parse(texts.at("rejected"));
  EXPECT_EQ(rejected["exception"]["kind"], "rejected");
  EXPECT_EQ(rejected["exception"]["message"], "later");
  EXPECT_TRUE(rejected["exception"]["stack"].is_string());
}

// A navigation ends the old document's pending requests with
// "context_released", from the frame; the old Promise's later settling
// sends nothing more; the new document's requests work.
TEST(AwaitTest, NavigationReleasesPendingRequests) {
  // Both requests are still pending when the load step comes. The 300 ms wait outlasts the old
  // timer's 100 ms, so an answer from its late settling would show up as a fourth result.
  const Transcript t = RunAwaits(
      {Await("never", "new Promise(() => {})"),
       Await("timer", "new Promise(r => setTimeout(() => r(1), 100))"),
       {{"load", {{"frame", "main"}, {"url", "https://main.test/next"},
                  {"script", ""}}}},
       Wait(300), Await("after", "location.href.length > 0")});
  const std::vector<json> results = Results(t);
  ASSERT_EQ(results.size(), 3u);
  const std::map<std::string, std::string> texts = ListResults(t);
  for (const char* id : {"never", "timer"}) {
    const json outcome = json::parse(texts.at(id));
    EXPECT_EQ(outcome["error"]["code"], "context_released") << id;
  }
  EXPECT_EQ(texts.at("after"), R"({"value":true,"type":"boolean"})");
  for (const json& m : results)
    EXPECT_EQ(m["frame"], "main");
}

// Each answer comes from the frame that was asked, in that frame's own
// document.
TEST(AwaitTest, AnswersComeFromTheFrameAsked) {
  // Both documents define the same global with different values, so the text shows which context
  // ran the script, and the message's frame shows who sent the answer.
  json child = {{"name", "child"}, {"parent", "main"},
                {"url", "https://main.test/child"},
                {"script", "var where = 'child';"}};
  json main = Main("var where = 'main';");
  const Transcript t = RunHostsim(
      {{"frames", {main, child}},
       {"steps",
        {Await("to-child", "Promise.resolve(where)", "child"),
         Await("to-main", "where", "main")}}});
  std::map<std::string, std::string> frames;
  for (const json& m : Results(t))
    frames[m["args"][0]["string"]] = m["frame"];
  EXPECT_EQ(frames["to-child"], "child");
  EXPECT_EQ(frames["to-main"], "main");
  const std::map<std::string, std::string> texts = ListResults(t);
  EXPECT_EQ(texts.at("to-child"), R"({"value":"child","type":"string"})");
  EXPECT_EQ(texts.at("to-main"), R"({"value":"main","type":"string"})");
}

// The list form up to the last byte below the shared form's start, the
// shared form from there, and a 100 MiB result, byte for byte.
TEST(AwaitTest, LargeResultsGoThroughSharedMemory) {
  // {"value":"<n units>","type":"string"} is n + 28 bytes.
  const size_t below = 65536 - 1 - 28;
  const size_t huge_units = size_t{50} << 20;  // two bytes each: 100 MiB
  // With 65507 letters the text is 65535 bytes and stays in the list; one letter more makes 65536,
  // the first size that is shared. The timer puts the huge result last, which the indexes below
  // rely on, and makes it arrive through a Promise that settles later.
  const Transcript t = RunAwaits(
      {Await("below", "'x'.repeat(" + std::to_string(below) + ")"),
       Await("from", "'x'.repeat(" + std::to_string(below + 1) + ")"),
       Await("huge", "new Promise(r => setTimeout(() => r('\\u00e9'.repeat(" +
                         std::to_string(huge_units) + ")), 10))"),
       Wait(100)});
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> results = Results(t);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].contains("args"));
  EXPECT_EQ(results[0]["args"][0]["string"], "below");
  // The string is taken out first because size() on a json string value is 1, whatever its length.
  EXPECT_EQ(results[0]["args"][1]["string"].get<std::string>().size(),
            65535u);
  const std::string from = "{\"value\":\"" + std::string(below + 1, 'x') +
                           "\",\"type\":\"string\"}";
  ASSERT_TRUE(results[1].contains("shared")) << results[1].dump().substr(0, 200);
  // The size covers the whole region: 12 bytes of lengths, 4 of id and 65536 of text, 65552 in
  // all.
  EXPECT_EQ(results[1]["shared"]["bytes"], Region("from", from).size());
  EXPECT_EQ(results[1]["shared"]["sha256"], Sha256Hex(Region("from", from)));
  std::string huge = "{\"value\":\"";
  // Appended in a loop because the fill constructor repeats a single byte and this letter takes
  // two.
  for (size_t i = 0; i < huge_units; ++i)
    huge += "\xc3\xa9";
  huge += "\",\"type\":\"string\"}";
  ASSERT_TRUE(results[2].contains("shared"));
  EXPECT_EQ(results[2]["shared"]["bytes"], Region("huge", huge).size());
  EXPECT_EQ(results[2]["shared"]["sha256"], Sha256Hex(Region("huge", huge)));
}

// With the sandbox on, the renderer opens no named object: both forms still
// arrive.
TEST(AwaitTest, WorksInASandboxedRenderer) {
  // The large text is 1048576 letters and 28 bytes around them, well past the start of the shared
  // form. The small answer is expected first although it comes from a Promise.
  const Transcript t =
      RunAwaits({Await("small", "Promise.resolve([1, 2])"),
           Await("large", "'y'.repeat(1 << 20)")},
          /*sandbox=*/true);
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> results = Results(t);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["args"][1]["string"],
            R"({"value":[1,2],"type":"array"})");
  const std::string large = "{\"value\":\"" + std::string(1 << 20, 'y') +
                            "\",\"type\":\"string\"}";
  ASSERT_TRUE(results[1].contains("shared"));
  EXPECT_EQ(results[1]["shared"]["sha256"], Sha256Hex(Region("large", large)));
}

}  // namespace
