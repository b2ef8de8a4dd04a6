// The awaited evaluation under Wine, on the stand-in's Duktape engine and
// its Promise: hostsim's simulator, in this process, drives the product's
// .exe. ES5 scripts: Duktape has no arrow functions.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/hostsim_transcript.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;

json Await(const std::string& id, const std::string& script) {
  return {{"message",
           {{"frame", "main"},
            {"name", "EvaluateJavaScriptAwait"},
            {"args", {{{"string", id}}, {{"string", script}}}}}}};
}

// Results by id: the list form's JSON text, or "shared:<bytes>".
std::map<std::string, std::string> ResultsById(const Transcript& t,
                                               std::vector<std::string>* order) {
  std::map<std::string, std::string> results;
  for (const json& m : t.Of("message")) {
    if (m.value("name", "") != "EvaluateJavaScriptAwaitResult")
      continue;
    if (m.contains("shared")) {
      results["shared"] = std::to_string(m["shared"]["bytes"].get<uint64_t>());
      order->push_back("shared");
      continue;
    }
    results[m["args"][0]["string"]] = m["args"][1]["string"];
    order->push_back(m["args"][0]["string"]);
  }
  return results;
}

TEST(WindowsAwaitTest, PromisesThenablesNavigationAndLargeResults) {
  const json main = {{"name", "main"},
                     {"url", "https://main.test/"},
                     {"script", ""}};
  const Transcript t = RunHostsim(
      {{"frames", {main}},
       {"steps",
        {Await("now", "({a: [1, 'x', null, undefined], b: 0.5})"),
         Await("resolved", "Promise.resolve(5)"),
         Await("timer",
               "new Promise(function (r) { setTimeout(function () {"
               " r('late'); }, 100); })"),
         Await("rejected", "Promise.reject(42)"),
         Await("thenable",
               "({then: function (ok, no) { ok('first'); no('x'); }})"),
         Await("cycle", "(function () { var a = {}; a.me = a; return a; })()"),
         Await("large", "new Array(70001).join('y')"),
         {{"wait", {{"ms", 400}}}},
         Await("pending", "new Promise(function () {})"),
         {{"load",
           {{"frame", "main"}, {"url", "https://main.test/next"},
            {"script", ""}}}}}}});
  std::vector<std::string> order;
  const std::map<std::string, std::string> r = ResultsById(t, &order);
  EXPECT_EQ(r.at("now"), R"({"value":{"a":[1,"x",null,null],"b":0.5},"type":"object"})");
  EXPECT_EQ(r.at("resolved"), R"({"value":5,"type":"number"})");
  EXPECT_EQ(r.at("timer"), R"({"value":"late","type":"string"})");
  EXPECT_EQ(r.at("rejected"),
            R"({"exception":{"kind":"rejected","name":"","message":"","line":null,"column":null,"stack":null,"value":42}})");
  EXPECT_EQ(r.at("thenable"), R"({"value":"first","type":"string"})");
  EXPECT_EQ(json::parse(r.at("cycle"))["error"]["code"], "cycle");
  // {"value":"<70000 y>","type":"string"}, the id "large" and the header.
  EXPECT_EQ(r.at("shared"), std::to_string(12 + 5 + 70000 + 28));
  EXPECT_EQ(json::parse(r.at("pending"))["error"]["code"], "context_released");
  // The timer's answer comes after those asked before it, which were known
  // at once (how many asked after it come first depends on the machine).
  ASSERT_EQ(order.size(), 8u);
  EXPECT_EQ(order[0], "now");
  EXPECT_EQ(order[1], "resolved");
  EXPECT_NE(std::find(order.begin() + 2, order.end(), "timer"), order.end());
}

}  // namespace
