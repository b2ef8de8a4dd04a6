// The script bridge and evaluation under Wine, on the stand-in's Duktape
// engine: hostsim's simulator, in this process, drives the product's .exe
// through scenarios, as the Linux tests do with V8. Cases that share a
// document run in one scenario, to keep the number of Wine processes low.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/scenarios/script_cases.h"
#include "tests/hostsim_transcript.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;

using script_cases::Frame;

TEST(WindowsScriptTest, ExecuteInPelkGivesEachArgumentItsEntry) {
  const auto& cases = script_cases::kEntryCases;
  std::string script;
  size_t expected = 0;
  for (const auto& c : cases) {
    script += std::string("executeInPelk(") + c.arguments + ");\n";
    // A case yields one message for its outer call plus own_messages for the calls nested in its
    // arguments. The running total is asserted before the second loop indexes into messages, so a
    // lost or doubled message ends the test there.
    expected += 1 + c.own_messages;
  }
  const Transcript t = RunHostsim({{"frames", {Frame("main", script)}}});
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), expected);
  size_t m = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Calls inside the arguments send their messages first.
    m += c.own_messages;
    // With the nested calls' messages skipped, m stands on the outer call's own message; the
    // increment below then moves it to the next case's first one.
    EXPECT_EQ(messages[m]["name"], "executeInPelk");
    EXPECT_EQ(messages[m]["frame"], "main");
    EXPECT_EQ(messages[m]["args"], c.args);
    ++m;
  }
}

TEST(WindowsScriptTest, ChildFrameCallsArriveFromTheMainFrame) {
  const auto& c = script_cases::kChildFrameCall;
  // One comparison covers the order, the frame and the arguments of the messages, because the
  // whole list is compared and not its single entries.
  EXPECT_EQ(script_cases::FramesAndArgs(RunHostsim(c.scenario).Of("message")),
            c.messages);
}

TEST(WindowsScriptTest, EveryDocumentGetsFreshOrdinaryProperties) {
  const auto& c = script_cases::kFreshDocuments;
  EXPECT_EQ(script_cases::FramesAndArgs(RunHostsim(c.scenario).Of("message")),
            c.messages);
}

// The record bytes of a prompt text, by a decoder written for the test.
std::string RecordOf(const std::string& prompt_text) {
  const std::string prefix = "type=executeInPelkSync;data=";
  // A text without the prefix gives a marker instead of bytes, so the caller's comparison shows a
  // wrong text rather than decoding it.
  if (prompt_text.compare(0, prefix.size(), prefix) != 0)
    return "<no prefix>";
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  // bits collects six bits per character and count says how many of its low bits are still
  // unwritten. Older bits may shift out at the top, since they have been written already. For
  // "TW", 19 and 22 make 1238 with count 12; shifting right by 4 gives 77, which is 'M', and 4
  // bits stay for the next byte.
  uint32_t bits = 0;
  int count = 0;
  for (char c : prompt_text.substr(prefix.size())) {
    // Padding ends the data. The bits left over at that point are fewer than eight and are
    // dropped.
    if (c == '=')
      break;
    const size_t v = alphabet.find(c);
    if (v == std::string::npos)
      return "<not base64>";
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

TEST(WindowsScriptTest, ExecuteInPelkSyncPromptsWithTheExactRecord) {
  const auto& cases = script_cases::kRecordCases;
  std::string script;
  for (const auto& c : cases) {
    // The outer asynchronous call sends what the inner synchronous call returned, so every case
    // leaves one prompt and one message at the same index.
    script += std::string("executeInPelk(executeInPelkSync(") + c.arguments +
              "));\n";
  }
  const Transcript t = RunHostsim({{"frames", {Frame("main", script)}},
                                   {"prompt", "echo"}});
  const std::vector<json> prompts = t.Of("prompt");
  const std::vector<json> messages = t.Of("message");
  // Both counts must hold before the loop, which uses one index for cases, prompts and messages.
  ASSERT_EQ(prompts.size(), std::size(cases));
  ASSERT_EQ(messages.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].arguments);
    EXPECT_EQ(prompts[i]["frame"], "main");
    // Comparing as hex keeps a mismatch readable when the record holds unprintable bytes.
    EXPECT_EQ(script_cases::Hex(RecordOf(prompts[i]["text"])),
              cases[i].record);
    EXPECT_EQ(prompts[i]["record"]["length"],
              script_cases::RecordLength(cases[i]));
    // A case with a null text checks only the decoded record and its length; the others also pin
    // the prompt's text exactly.
    if (cases[i].text) {
      EXPECT_EQ(prompts[i]["text"], cases[i].text);
    }
    // The echoed answer is what the call returned.
    EXPECT_EQ(messages[i]["args"][0]["string"], prompts[i]["answer"]);
  }
}

TEST(WindowsScriptTest, ExecuteInPelkSyncReturnsWhatThePromptGives) {
  for (const auto& c : script_cases::kPromptCases) {
    SCOPED_TRACE(c.what);
    // The prompt's behaviour is set for a whole scenario, so each case needs a run of its own.
    const Transcript t = RunHostsim(
        {{"frames", {Frame("main", c.script)}}, {"prompt", c.prompt}});
    const std::vector<json> messages = t.Of("message");
    // This assertion guards the index below. When it fails it ends the whole test, so the
    // remaining cases do not run.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["args"], c.returned);
  }
}

TEST(WindowsScriptTest, ChildFrameCallPromptsInTheMainFrame) {
  // The script runs in the child, yet the prompt is expected under the name "main". The fixed
  // answer "ok" must still come back to the child's call, which passes it on in the one message.
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main", ""),
         Frame("child", "executeInPelk(executeInPelkSync('from child'))",
               "main")}},
       {"prompt", json::parse(R"({"answer": "ok"})")}});
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]["frame"], "main");
  ASSERT_EQ(t.Of("message").size(), 1u);
  EXPECT_EQ(t.Of("message")[0]["args"], json::array({{{"string", "ok"}}}));
}

// 20 KiB, 1 MiB and 40 MiB through the prompt's default text, whole (sizes
// and digests, as hostsim prints long strings), in one run.
TEST(WindowsScriptTest, LargeSyncCallsReachTheHostWhole) {
  const Transcript t = RunHostsim(script_cases::LargeSyncScenario());
  EXPECT_EQ(script_cases::LargeSyncRunMismatch(t.Of("prompt"), t.Of("message")),
            "");
}

TEST(WindowsScriptTest, CallsBeyondChromiumsLimitThrowInThePage) {
  const auto& c = script_cases::kCallsBeyondTheLimit;
  const Transcript t = RunHostsim(c.scenario);
  EXPECT_EQ(script_cases::FramesAndArgs(t.Of("message")), c.messages);
  // The count covers the whole run, so a call that throws and still prompts would raise it above
  // one.
  EXPECT_EQ(t.Of("prompt").size(), 1u);
}

TEST(WindowsScriptTest, CrossSiteChildInItsOwnProcessReachesTheHostBothWays) {
  const Transcript t = RunHostsim(script_cases::CrossSiteChildScenario());
  EXPECT_EQ(script_cases::FramesAndArgs(t.Of("message")),
            script_cases::kCrossSiteChildMessages);
  // The prompt is told apart by its origin, which must be the child's although the message list
  // above is compared by frame.
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]["origin_url"], "https://child.test/");
}

// Builds one step for a scenario's "steps" list, an object whose only key is "evaluate". Callers
// may still add fields to the inner object before the run, as the remote frame test does with its
// timeout.
json Evaluate(const std::string& script, const std::string& frame = "main") {
  return {{"evaluate", {{"frame", frame}, {"script", script}}}};
}

TEST(WindowsScriptTest, EvaluationOutcomesBecomeText) {
  const auto& cases = script_cases::kOutcomeCases;
  json steps = json::array();
  for (const auto& c : cases)
    steps.push_back(Evaluate(c.script));
  // Only here: Duktape words its compile errors in its own way, so only
  // their form, which is V8's, is checked.
  steps.push_back(Evaluate("1 +"));
  const Transcript t =
      RunHostsim({{"frames", {Frame("main", "")}}, {"steps", steps}});
  const std::vector<json> e = t.Of("evaluate");
  // The extra entry belongs to the syntax error step, which was pushed last and is therefore read
  // with back() below.
  ASSERT_EQ(e.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].script);
    EXPECT_EQ(e[i]["reached"], true);
    EXPECT_EQ(e[i]["state"], 2);
    EXPECT_EQ(e[i]["result"], cases[i].result);
    EXPECT_EQ(e[i]["handled"], true);
  }
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The rest of the message may differ between engines.
  const std::string syntax_error = e.back()["result"].get<std::string>();
  EXPECT_EQ(syntax_error.rfind("Uncaught SyntaxError: ", 0), 0u)
      << syntax_error;
}

TEST(WindowsScriptTest, MalformedRequestsRunNothing) {
  const auto& cases = script_cases::kMalformedCases;
  json steps = json::array();
  for (const auto& c : cases) {
    steps.push_back(
        {{"message", {{"frame", "main"}, {"name", c.name}, {"args", c.args}}}});
  }
  // The probe comes after all malformed messages, so that a trace left by any of them would show
  // in its result.
  steps.push_back(Evaluate(script_cases::kUntouchedProbe));
  const Transcript t =
      RunHostsim({{"frames", {Frame("main", "")}}, {"steps", steps}});
  const std::vector<json> handled = t.Of("handled");
  // The probe's evaluation adds a "handled" entry too, hence the extra one. The loop stops before
  // it, because only the malformed messages must give false.
  ASSERT_EQ(handled.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(handled[i]["result"], false);
  }
  // Malformed messages leave no "evaluate" entry, so the single one here is the probe's.
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], script_cases::kUntouchedResult);
}

// A frame whose document lives in another process gets no request here.
TEST(WindowsScriptTest, RemoteFrameGetsNoRequest) {
  json main = Frame("main", "");
  // The flag is put on the frame object before the scenario is built, since the scenario takes
  // main's value as it stands then.
  main["remote"] = true;
  json step = Evaluate("1");
  step["evaluate"]["timeout_ms"] = 300;  // nothing will answer
  const Transcript t = RunHostsim({{"frames", {main}}, {"steps", {step}}});
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const json e = t.Of("evaluate")[0];
  // The three fields belong together: a request that was not delivered has a JSON null as its
  // result, not a text, and nobody handled it.
  EXPECT_EQ(e["reached"], false);
  EXPECT_EQ(e["result"], nullptr);
  EXPECT_EQ(e["handled"], false);
}

}  // namespace
