// executeInPelkAsync under Wine, on the stand-in's Duktape engine and its
// Promise: hostsim's simulator, in this process, answers the calls by rule,
// out of order, late, never, or with a rejection. ES5 scripts: Duktape has
// no arrow functions.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/hostsim_transcript.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;

// Every call is checked against its own answer; half of them are answered
// 50 ms late, so the Promises settle out of the order they were made in.
// Ids count the renderer's calls from 1: the three after the loop are
// kCalls + 1 (rejected), + 2 (never answered) and + 3 (answered by a step
// once its document is gone).
constexpr int kCalls = 1000;

const char kPage[] = R"JS(
var n = %CALLS%, ok = 0, seen = 0, first = -1, last = -1;
function check(i, kind) {
  return function (v) {
    if (v.length === 2 && v[0] === kind && v[1] === i) ++ok;
    if (first < 0) first = i;
    last = i;
    if (++seen === n) executeInPelk('done', ok, first % 2, last % 2);
  };
}
for (var i = 0; i < n; ++i) {
  var kind = i % 2 ? 'slow' : 'fast';
  executeInPelkAsync(kind, i).then(check(i, kind));
}
executeInPelkAsync('reject').then(null, function (e) {
  executeInPelk('rejected', e instanceof Error, e.message);
});
executeInPelkAsync('never').then(function () { executeInPelk('answered'); });
executeInPelkAsync('late').then(function () { executeInPelk('answered'); });
)JS";

std::string Page() {
  std::string page = kPage;
  page.replace(page.find("%CALLS%"), 7, std::to_string(kCalls));
  return page;
}

TEST(WindowsAsyncCallTest, AnsweredOutOfOrderRejectedNeverAndLate) {
  const Transcript t = RunHostsim(
      {{"async_calls", true},
       {"frames",
        {{{"name", "main"}, {"url", "https://main.test/"}, {"script", Page()}}}},
       {"async_rules",
        {{{"match", {{"args_prefix", {"slow"}}}}, {"echo", true},
          {"delay_ms", 50}},
         {{"match", {{"args", {"reject"}}}}, {"reject", "no"}},
         {{"match", {{"args", {"never"}}}}, {"never", true}},
         {{"match", {{"args", {"late"}}}}, {"never", true}}}},
       {"async", "echo"},
       {"steps",
        {{{"wait", {{"ms", 1000}}}},
         {{"load",
           {{"frame", "main"},
            {"url", "https://main.test/next"},
            {"script", "executeInPelk('next', typeof executeInPelkAsync);"}}}},
         {{"message",
           {{"frame", "main"},
            {"name", "executeInPelkAsyncReply"},
            {"args", {{{"int", kCalls + 3}}, {{"bool", true}}, {{"int", 1}}}}}}},
         {{"wait", {{"ms", 200}}}}}}});
  EXPECT_EQ(t.hostsim_exit, 0) << t.error;
  std::vector<json> args;
  for (const json& m : t.Of("message"))
    args.push_back(m["args"]);
  const json kDone = {{{"string", "done"}},
                      {{"int", kCalls}},
                      {{"int", 0}},
                      {{"int", 1}}};
  const json kRejected = {
      {{"string", "rejected"}}, {{"bool", true}}, {{"string", "no"}}};
  const json kNext = {{{"string", "next"}}, {{"string", "function"}}};
  EXPECT_EQ(args, (std::vector<json>{kRejected, kDone, kNext}));
  // The late reply reached a document that had no such call: nothing ran.
  EXPECT_EQ(t.Of("async_call").size(), static_cast<size_t>(kCalls) + 3);
  EXPECT_TRUE(t.Of("uncaught").empty());
}

}  // namespace
