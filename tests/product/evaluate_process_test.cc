// "EvaluateJavaScript" in real V8 with real shared memory, through hostsim
// and its host kit.
#include <gtest/gtest.h>

#include <string>

#include "tests/product/hostsim_run.h"
#include "tests/scenarios/script_cases.h"

namespace {

json Evaluate(const std::string& script, json extra = json::object()) {
  json body = {{"frame", "main"}, {"script", script}};
  body.update(extra);
  return {{"evaluate", body}};
}

Transcript RunSteps(json steps, json main_extra = json::object()) {
  json main = {{"name", "main"}, {"url", "https://main.test/"}, {"script", ""}};
  main.update(main_extra);
  return RunHostsim({{"frames", {main}}, {"steps", steps}});
}

TEST(EvaluateTest, OutcomesBecomeText) {
  const auto& cases = script_cases::kOutcomeCases;
  json steps = json::array();
  for (const auto& c : cases)
    steps.push_back(Evaluate(c.script));
  const Transcript t = RunSteps(steps);
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> evaluations = t.Of("evaluate");
  ASSERT_EQ(evaluations.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].script);
    EXPECT_EQ(evaluations[i]["reached"], true);
    EXPECT_EQ(evaluations[i]["state"], 2);
    EXPECT_EQ(evaluations[i]["result"], cases[i].result);
    EXPECT_EQ(evaluations[i]["handled"], true);
  }
}

TEST(EvaluateTest, MalformedRequestsRunNothing) {
  for (const auto& c : script_cases::kMalformedCases) {
    SCOPED_TRACE(c.what);
    const Transcript t = RunSteps(
        {{{"message", {{"frame", "main"}, {"name", c.name}, {"args", c.args}}}},
         Evaluate(script_cases::kUntouchedProbe)});
    const std::vector<json> handled = t.Of("handled");
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0]["result"], false);
    ASSERT_EQ(t.Of("evaluate").size(), 1u);
    EXPECT_EQ(t.Of("evaluate")[0]["result"], script_cases::kUntouchedResult);
  }
}

TEST(EvaluateTest, MissingControlBlockStillRunsTheScript) {
  const Transcript t = RunSteps(
      {{{"message",
         {{"frame", "main"},
          {"name", "EvaluateJavaScript"},
          {"args",
           {{{"string", "pelk-no-such-block"}},
            {{"string", "ran = 1"}}}}}}},
       Evaluate("typeof ran")});
  ASSERT_EQ(t.Of("handled").size(), 2u);
  EXPECT_EQ(t.Of("handled")[0]["result"], false);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "number");
}

TEST(EvaluateTest, HandOffRows) {
  const Transcript t = RunSteps({
      Evaluate("'a'", {{"ack", 0}}),
      Evaluate("'b'", {{"ack", 1}}),
      Evaluate("'c'", {{"ack", 3}}),
      Evaluate("'d'", {{"control_block_size", 16}, {"timeout_ms", 300}}),
  });
  const std::vector<json> e = t.Of("evaluate");
  ASSERT_EQ(e.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i]["result"], std::string(1, static_cast<char>('a' + i)));
    // Same ResultBlock name for every request of one process.
    EXPECT_EQ(e[i]["result_block"], e[0]["result_block"]);
    EXPECT_EQ(e[i]["handled"], true);
  }
  EXPECT_EQ(e[3]["reached"], false);
  EXPECT_EQ(e[3]["handled"], false);
  const std::string expected_name =
      "Local\\" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%x",
                      t.Of("started")[0]["pid"].get<unsigned>());
        return std::string(hex);
      }();
  EXPECT_EQ(e[0]["result_block"], expected_name);
}

TEST(EvaluateTest, FrameWithoutContextHandsOffNoResult) {
  const Transcript t = RunSteps({Evaluate("ran = 1")}, {{"remote", true}});
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["reached"], true);
  EXPECT_EQ(t.Of("evaluate")[0]["state"], 2);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], nullptr);
  EXPECT_EQ(t.Of("evaluate")[0]["handled"], true);
}

TEST(EvaluateTest, LargeResultArrivesIntact) {
  const Transcript t = RunSteps({Evaluate("'abcdefgh'.repeat(8 * 1024 * 1024 + 1)")});
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const std::string result = t.Of("evaluate")[0]["result"];
  ASSERT_EQ(result.size(), 8u * (8 * 1024 * 1024 + 1));
  bool intact = true;
  for (size_t i = 0; i < result.size() && intact; ++i)
    intact = result[i] == "abcdefgh"[i % 8];
  EXPECT_TRUE(intact);
}

// The host's wait for the state byte must not hold up its prompt answers:
// here the evaluated script is itself inside executeInPelkSync, twice,
// while the host waits for the result.
TEST(EvaluateTest, WaitsWhileItsScriptAwaitsPromptAnswers) {
  const Transcript t = RunHostsim(
      {{"frames", {{{"name", "main"}, {"url", "https://main.test/"}}}},
       {"prompt_rules",
        {{{"match", {{"values", {{{"string", "q"}}, {{"int", 2}}}}}},
          {"answer", "A"}},
         {{"match", {{"values_prefix", {{{"string", "r"}}}}}},
          {"answer", "B"}}}},
       {"steps",
        {Evaluate("executeInPelkSync('q', 2) + executeInPelkSync('r') + '!'",
                  {{"timeout_ms", 10000}})}}});
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 2u);
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const json e = t.Of("evaluate")[0];
  EXPECT_EQ(e["outcome"], "ready");
  EXPECT_EQ(e["result"], "AB!");
  for (const json& p : prompts) {
    EXPECT_EQ(p["step"], e["step"]);
    EXPECT_LT(p["time_ms"].get<double>(), e["time_ms"].get<double>());
  }
}

TEST(EvaluateTest, UnacknowledgedResultTimesOut) {
  const auto start = std::chrono::steady_clock::now();
  const Transcript t = RunSteps({Evaluate("'late'", {{"ack", nullptr}})});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "late");
  EXPECT_EQ(t.Of("evaluate")[0]["handled"], true);
}

}  // namespace
