// "EvaluateJavaScript" in real V8 with real shared memory, through hostsim
// and its host kit.
#include <gtest/gtest.h>

#include <string>

#include "tests/product/hostsim_run.h"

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
  const struct {
    const char* script;
    json result;
  } cases[] = {
      {"1 + 1", "2"},
      {"-1", "-1"},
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
      {"undefined", nullptr},
      {"({})", nullptr},
      {"", nullptr},
  };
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
  const json touch = {{"string", "touched = 1"}};
  const json name_only = {{"string", "pelk-unused"}};
  const struct {
    const char* what;
    const char* name;
    json args;
  } cases[] = {
      {"letter case", "evaluatejavascript", {name_only, touch}},
      {"one entry", "EvaluateJavaScript", {touch}},
      {"three entries", "EvaluateJavaScript", {name_only, touch, touch}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Transcript t = RunSteps(
        {{{"message", {{"frame", "main"}, {"name", c.name}, {"args", c.args}}}},
         Evaluate("typeof touched")});
    const std::vector<json> handled = t.Of("handled");
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0]["result"], false);
    ASSERT_EQ(t.Of("evaluate").size(), 1u);
    EXPECT_EQ(t.Of("evaluate")[0]["result"], "undefined");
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
      Evaluate("'d'", {{"control_block_size", 16}}),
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

TEST(EvaluateTest, UnacknowledgedResultTimesOut) {
  const auto start = std::chrono::steady_clock::now();
  const Transcript t = RunSteps({Evaluate("'late'", {{"ack", nullptr}})});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "late");
  EXPECT_EQ(t.Of("evaluate")[0]["handled"], true);
}

}  // namespace
