// executeInPelkAsync in real V8, through hostsim and the stand-in: the
// calls' messages, the host's replies (raw process messages, so that a test
// can send what a faulty host would), documents that go away, the cap, and
// arguments that cannot be sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <pelk_hostkit/wire_format.h>

#include "tests/hostsim_transcript.h"
#include "tests/scenarios/script_cases.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;
using script_cases::Frame;

const json kSwitch = json::array({"--pelk-async-calls"});

// Page helpers: call(tag, args...) makes an async call whose outcome comes
// back to the host as executeInPelk(tag, 'fulfilled', JSON of the value) or
// executeInPelk(tag, 'rejected', the error's name, its message).
const char kReportScript[] =
    "function call(tag) {"
    "  var args = Array.prototype.slice.call(arguments, 1);"
    "  return executeInPelkAsync.apply(null, args).then("
    "    function(v) { executeInPelk(tag, 'fulfilled', JSON.stringify(v)); },"
    "    function(e) { executeInPelk(tag, 'rejected',"
    "                   e instanceof Error ? e.name : typeof e,"
    "                   e instanceof Error ? e.message : String(e)); });"
    "}\n";

std::string Page(const std::string& script) { return kReportScript + script; }

json Scenario(json frames, json steps = json::array(), json args = kSwitch) {
  return {{"args", std::move(args)},
          {"frames", std::move(frames)},
          {"steps", std::move(steps)}};
}

json Reply(const std::string& frame, json args) {
  return {{"message",
           {{"frame", frame},
            {"name", "executeInPelkAsyncReply"},
            {"args", std::move(args)}}}};
}
json Fulfil(int id, json value, const std::string& frame = "main") {
  return Reply(frame, {{{"int", id}}, {{"bool", true}}, std::move(value)});
}
json Reject(int id, json message, const std::string& frame = "main") {
  return Reply(frame, {{{"int", id}}, {{"bool", false}}, std::move(message)});
}
json String(const std::string& s) { return {{"string", s}}; }
json Int(int i) { return {{"int", i}}; }

// The async calls' messages, and the page's reports (executeInPelk), each
// as its frame and args.
std::vector<json> Calls(const Transcript& t) {
  std::vector<json> found;
  for (const json& m : t.Of("message")) {
    if (m["name"] == "executeInPelkAsync")
      found.push_back({{"frame", m["frame"]}, {"args", m["args"]}});
  }
  return found;
}
std::vector<json> Reports(const Transcript& t) {
  std::vector<json> found;
  for (const json& m : t.Of("message")) {
    if (m["name"] != "executeInPelk")
      continue;
    json report = json::array();
    for (const json& a : m["args"])
      report.push_back(a.begin().value());
    found.push_back(report);
  }
  return found;
}

TEST(AsyncCallTest, PresentOnlyWithTheSwitchInEveryDocument) {
  const char kTypes[] =
      "executeInPelk(typeof executeInPelkAsync, typeof executeInPelk,"
      " typeof executeInPelkSync)";
  const struct {
    json args;
    const char* type;
  } cases[] = {
      {json::array(), "undefined"},
      {json::array({"--pelk-async-call"}), "undefined"},
      {kSwitch, "function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const Transcript t = RunHostsim(Scenario(
        {Frame("main", kTypes), Frame("child", kTypes, "main")},
        {{{"load",
           {{"frame", "main"}, {"url", "https://main.test/2"},
            {"script", kTypes}}}}},
        c.args));
    EXPECT_EQ(t.hostsim_exit, 0);
    const json row = {c.type, "function", "function"};
    EXPECT_EQ(Reports(t), std::vector<json>(3, row));
    EXPECT_TRUE(t.Of("uncaught").empty());
  }
}

// An array nested |depth| deep, as hostsim prints it.
// The deepest argument a call may send, and one level more, as scripts.
constexpr int kDeepest = static_cast<int>(pelk_wire::kMaxMessageValueDepth);
std::string NestedArrayScript(int depth) {
  return "(function() { var v = []; for (var i = 0; i < " +
         std::to_string(depth) + "; ++i) v = [v]; return v; })()";
}
const std::string kDeepestArgument = NestedArrayScript(kDeepest);
const std::string kTooDeepArgument = NestedArrayScript(kDeepest + 1);
const std::string kDeepestText = std::to_string(kDeepest);

json NestedList(int depth) {
  json value = {{"list", json::array()}};
  for (int i = 0; i < depth; ++i)
    value = {{"list", {value}}};
  return value;
}

TEST(AsyncCallTest, ArgumentsTravelAsNestedValues) {
  const json kNull = {{"null", nullptr}};
  const struct {
    const char* arguments;
    json args;  // after the call id
  } cases[] = {
      {"", json::array()},
      {"true, 7, 2.5, 's', null, undefined, function() {}, Symbol('x')",
       {{{"bool", true}}, Int(7), {{"double", 2.5}}, String("s"), kNull,
        kNull, kNull, kNull}},
      {"3000000000, -0, 2147483648",
       {{{"double", 3e9}}, {{"double", -0.0}}, {{"double", 2147483648.0}}}},
      {"[1, [2, []], , 'h\\u00e9']",
       {{{"list",
          {Int(1), {{"list", {Int(2), {{"list", json::array()}}}}}, kNull,
           String("h\u00e9")}}}}},
      {"{a: 'x', b: undefined, c: [null, undefined], d: {}, f: function() {}}",
       {{{"dict",
          {{"a", String("x")},
           {"c", {{"list", {kNull, kNull}}}},
           {"d", {{"dict", json::object()}}}}}}}},
      // As JSON has them: base::Value would make 0 of them.
      {"NaN, [Infinity], {x: -Infinity}",
       {kNull, {{"list", {kNull}}}, {{"dict", {{"x", kNull}}}}}},
      // CEF's dictionaries refuse the empty key.
      {"{'': 1, k: 2}", {{{"dict", {{"k", Int(2)}}}}}},
      {kDeepestArgument.c_str(), {NestedList(kDeepest)}},
      {"new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 678))",
       {String("2024-01-02T03:04:05.678Z")}},
      // One object reached twice, side by side, is written twice.
      {"(function() { var o = {k: 1}; return [o, o]; })()",
       {{{"list",
          {{{"dict", {{"k", Int(1)}}}}, {{"dict", {{"k", Int(1)}}}}}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Transcript t = RunHostsim(Scenario(
        {Frame("main", std::string("executeInPelkAsync(") + c.arguments +
                           ")")}));
    EXPECT_EQ(t.hostsim_exit, 0);
    json args = json::array({Int(1)});
    for (const json& a : c.args)
      args.push_back(a);
    const std::vector<json> expected = {{{"frame", "main"}, {"args", args}}};
    EXPECT_EQ(Calls(t), expected);
    EXPECT_TRUE(t.Of("uncaught").empty());
  }
}

// Each call is sent from the frame that made it, a same-site child frame
// too (unlike executeInPelk, which goes through the main frame), and only
// that frame's reply settles it.
TEST(AsyncCallTest, RepliesSettleTheirOwnCallsInAnyOrder) {
  const Transcript t = RunHostsim(Scenario(
      {Frame("main", Page("call('a', 'first'); call('b'); call('c');")),
       Frame("child", Page("call('d');"), "main")},
      {Fulfil(3, {{"list", {Int(1), {{"dict", {{"k", String("v")}}}}}}}),
       Fulfil(4, String("to main, not child")),
       Fulfil(4, {{"double", 0.5}}, "child"),
       Fulfil(1, String("one")),
       Fulfil(2, {{"null", nullptr}}),
       Fulfil(2, String("twice"))}));
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> calls = {
      {{"frame", "main"}, {"args", {Int(1), String("first")}}},
      {{"frame", "main"}, {"args", {Int(2)}}},
      {{"frame", "main"}, {"args", {Int(3)}}},
      {{"frame", "child"}, {"args", {Int(4)}}}};
  EXPECT_EQ(Calls(t), calls);
  const std::vector<json> reports = {
      {"c", "fulfilled", "[1,{\"k\":\"v\"}]"},
      {"d", "fulfilled", "0.5"},
      {"a", "fulfilled", "\"one\""},
      {"b", "fulfilled", "null"}};
  EXPECT_EQ(Reports(t), reports);
}

TEST(AsyncCallTest, RejectionsAndRepliesThatAreIgnored) {
  const struct {
    const char* what;
    std::vector<json> replies;
    json report;  // null: still pending after the replies
  } cases[] = {
      {"rejected with a message", {Reject(1, String("nope"))},
       {"t", "rejected", "Error", "nope"}},
      {"rejected without a string", {Reject(1, Int(5))},
       {"t", "rejected", "Error", ""}},
      {"fulfilled without a value", {Reply("main", {Int(1), {{"bool", true}}})},
       {"t", "fulfilled", "null"}},
      {"no fulfilled entry", {Reply("main", {Int(1)})}, nullptr},
      {"fulfilled not a bool", {Reply("main", {Int(1), Int(1), Int(2)})},
       nullptr},
      {"the id as a string", {Reply("main", {String("1"), {{"bool", true}}})},
       nullptr},
      {"the id as a double",
       {Reply("main", {{{"double", 1.0}}, {{"bool", true}}})}, nullptr},
      {"an unknown id", {Fulfil(2, Int(1)), Fulfil(0, Int(1)),
                         Fulfil(-1, Int(1))}, nullptr},
      {"no entries", {Reply("main", json::array())}, nullptr},
      {"a value as deep as an argument may be",
       {Fulfil(1, NestedList(kDeepest))},
       {"t", "fulfilled",
        std::string(kDeepest + 1, '[') + std::string(kDeepest + 1, ']')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json steps = json::array();
    for (const json& r : c.replies)
      steps.push_back(r);
    // A later good reply shows that the call was still pending.
    steps.push_back(Fulfil(1, String("late")));
    const Transcript t = RunHostsim(Scenario({Frame("main", Page("call('t');"))}, steps));
    EXPECT_EQ(t.hostsim_exit, 0);
    const std::vector<json> reports = Reports(t);
    ASSERT_EQ(reports.size(), 1u);
    const json late = {"t", "fulfilled", "\"late\""};
    EXPECT_EQ(reports[0], c.report.is_null() ? late : c.report);
    // Every reply is the renderer's to handle, ignored or not.
    for (const json& h : t.Of("handled")) {
      if (h["name"] == "executeInPelkAsyncReply") {
        EXPECT_EQ(h["result"], true);
      }
    }
  }
}

// A document that goes away drops its pending calls: a late reply reaches
// the frame's next document and is ignored there, and the calls that were
// never answered leave a renderer that still ends cleanly.
TEST(AsyncCallTest, NavigationWhilePendingThenALateReply) {
  const Transcript t = RunHostsim(Scenario(
      {Frame("main", Page("call('old'); call('old2');"))},
      {{{"load",
         {{"frame", "main"}, {"url", "https://main.test/next"},
          {"script", Page("call('new');")}}}},
       Fulfil(1, String("late")),
       Reject(2, String("late")),
       Fulfil(3, String("fresh"))}));
  EXPECT_EQ(t.hostsim_exit, 0);
  ASSERT_EQ(Calls(t).size(), 3u);
  EXPECT_EQ(Calls(t)[2]["args"], json::array({Int(3)}));
  const std::vector<json> reports = {{"new", "fulfilled", "\"fresh\""}};
  EXPECT_EQ(Reports(t), reports);
  EXPECT_TRUE(t.Of("uncaught").empty());
}

TEST(AsyncCallTest, CallsNeverAnsweredLeaveACleanExit) {
  const Transcript t = RunHostsim(Scenario(
      {Frame("main", Page("for (var i = 0; i < 1000; ++i) call('x', i);")),
       Frame("child", Page("call('y', {a: [1]});"), "main")}));
  EXPECT_EQ(t.hostsim_exit, 0);
  EXPECT_EQ(Calls(t).size(), 1001u);
  EXPECT_TRUE(Reports(t).empty());
  const std::vector<json> exits = t.Of("exit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0]["code"], 0);
}

// 10,000 calls pending at once, answered in an order unrelated to theirs:
// each gets its own value.
TEST(AsyncCallTest, TenThousandCallsAnsweredOutOfOrder) {
  const int kCalls = 10000;
  // A fixed scramble of 1..kCalls: a stride coprime to the count.
  std::vector<int> order(kCalls);
  for (int i = 0; i < kCalls; ++i)
    order[static_cast<size_t>(i)] = (i * 7919 + 4321) % kCalls + 1;
  json steps = json::array();
  for (int id : order)
    steps.push_back(Fulfil(id, Int(id * 3)));
  const Transcript t = RunHostsim(Scenario(
      {Frame("main",
             "var done = 0, wrong = 0, first = 0;"
             "function one(i) {"
             "  executeInPelkAsync(i).then(function(v) {"
             "    if (v !== i * 3) ++wrong;"
             "    if (++done === 1) first = i;"
             "    if (done === 10000) executeInPelk(done, wrong, first);"
             "  });"
             "}"
             "for (var i = 1; i <= 10000; ++i) one(i);")},
      steps));
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> calls = Calls(t);
  ASSERT_EQ(calls.size(), static_cast<size_t>(kCalls));
  // The test answers by id: call i must carry id i.
  for (int i = 0; i < kCalls; ++i)
    ASSERT_EQ(calls[static_cast<size_t>(i)]["args"], json::array({Int(i + 1), Int(i + 1)}));
  const std::vector<json> reports = {{kCalls, 0, order[0]}};
  EXPECT_EQ(Reports(t), reports);
}

TEST(AsyncCallTest, TheCapRejectsTheNextCallAtOnce) {
  const Transcript t = RunHostsim(Scenario(
      {Frame("main",
             Page("executeInPelkAsync(0).then(function() {"
                  "  executeInPelkAsync('after one was answered'); });"
                  "for (var i = 1; i < 16384; ++i) executeInPelkAsync(i);"
                  "call('over');"))},
      {Fulfil(1, Int(0))}));
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> calls = Calls(t);
  ASSERT_EQ(calls.size(), 16385u);
  EXPECT_EQ(calls.back()["args"][1], String("after one was answered"));
  const std::vector<json> reports = Reports(t);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0][0], "over");
  EXPECT_EQ(reports[0][1], "rejected");
  EXPECT_EQ(reports[0][2], "Error");
  EXPECT_NE(reports[0][3].get<std::string>().find("16384"), std::string::npos)
      << reports[0][3];
}

// Arguments that cannot be sent reject the call's Promise (nothing is
// thrown) and send nothing; the next call is sent as usual.
TEST(AsyncCallTest, ArgumentsThatCannotBeSentRejectWithoutSending) {
  const struct {
    const char* what;
    const char* arguments;
    const char* name;
    const char* message_part;
  } cases[] = {
      {"beyond Chromium's limit", "'x'.repeat(134217728)", "RangeError",
       "134217728"},
      {"beyond it only together", "'x'.repeat(67108864), 'y'.repeat(67108864)",
       "RangeError", "limit"},
      {"an array in itself",
       "(function() { var a = [1]; a.push(a); return a; })()", "TypeError",
       "cycle"},
      {"a cycle through an object, second argument",
       "1, (function() { var o = {}; o.list = [o]; return o; })()",
       "TypeError", "argument 2"},
      {"one deeper than mojo could carry", kTooDeepArgument.c_str(),
       "RangeError", kDeepestText.c_str()},
      {"a getter that throws",
       "{get bad() { throw new TypeError('boom'); }}", "Error", "boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Transcript t = RunHostsim(Scenario({Frame(
        "main", Page(std::string("var p = call('bad', ") + c.arguments +
                     "); executeInPelk('returned', p instanceof Promise);"
                     "p.then(function() { call('next', 'sent'); });"))}));
    EXPECT_EQ(t.hostsim_exit, 0);
    const std::vector<json> calls = Calls(t);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["args"][1], String("sent"));
    const std::vector<json> reports = Reports(t);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], json({"returned", true}));
    EXPECT_EQ(reports[1][0], "bad");
    EXPECT_EQ(reports[1][1], "rejected");
    EXPECT_EQ(reports[1][2], c.name);
    EXPECT_NE(reports[1][3].get<std::string>().find(c.message_part),
              std::string::npos)
        << reports[1][3];
  }
}

// hostsim's echo gives the arguments back as one list, a level deeper:
// for the deepest argument a call may send that is deeper than a reply may
// be, and hostsim rejects the call with the reason instead of sending what
// would end the renderer; one level less echoes whole.
TEST(AsyncCallTest, HostsimEchoesOnlyWhatAReplyCanCarry) {
  json scenario = Scenario(
      {Frame("main", Page("call('under', " + NestedArrayScript(kDeepest - 1) +
                          "); call('deepest', " + kDeepestArgument + ");"))},
      {{{"wait", {{"ms", 1}}}}});
  scenario["async_calls"] = true;
  scenario["async"] = "echo";
  const Transcript t = RunHostsim(scenario);
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> reports = Reports(t);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0],
            json({"under", "fulfilled",
                  std::string(kDeepest + 1, '[') + std::string(kDeepest + 1, ']')}));
  EXPECT_EQ(reports[1][0], "deepest");
  EXPECT_EQ(reports[1][1], "rejected");
  EXPECT_NE(reports[1][3].get<std::string>().find(
                std::to_string(kDeepest + 2) + " levels"),
            std::string::npos)
      << reports[1][3];
  const std::vector<json> refused = t.Of("async_call");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_FALSE(refused[0].contains("refused"));
  EXPECT_EQ(refused[1]["reply"], "reject");
  EXPECT_TRUE(refused[1].contains("refused"));
}

// A cross-site child frame in a process of its own (its main frame
// remote): the call goes out from the child and the child's reply settles
// it.
TEST(AsyncCallTest, CrossSiteChildFrameInItsOwnProcess) {
  json main = Frame("main", "");
  main["remote"] = true;
  const Transcript t = RunHostsim(Scenario(
      {main, Frame("child", Page("call('c', 'from child');"), "main")},
      {Fulfil(1, {{"dict", {{"ok", {{"bool", true}}}}}}, "child")}));
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> calls = {
      {{"frame", "child"}, {"args", {Int(1), String("from child")}}}};
  EXPECT_EQ(Calls(t), calls);
  const std::vector<json> reports = {{"c", "fulfilled", "{\"ok\":true}"}};
  EXPECT_EQ(Reports(t), reports);
}

}  // namespace
