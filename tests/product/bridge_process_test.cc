// The script functions in real V8, through hostsim and the stand-in.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "tests/hostsim_transcript.h"
#include "tests/scenarios/script_cases.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;

using script_cases::Frame;

// Runs |script| in a main frame and answers prompts with |prompt|.
Transcript RunMain(const std::string& script, json prompt = "echo",
                   json steps = json::array()) {
  return RunHostsim({{"frames", {Frame("main", script)}},
                     {"prompt", prompt},
                     {"steps", steps}});
}

TEST(ExecuteInPelkTest, EachArgumentGetsItsEntry) {
  for (const auto& c : script_cases::kEntryCases) {
    SCOPED_TRACE(c.arguments);
    const Transcript t =
        RunMain(std::string("executeInPelk(") + c.arguments + ")");
    EXPECT_EQ(t.hostsim_exit, 0);
    const std::vector<json> messages = t.Of("message");
    ASSERT_EQ(messages.size(), 1u + c.own_messages);
    EXPECT_EQ(messages.back()["name"], "executeInPelk");
    EXPECT_EQ(messages.back()["frame"], "main");
    EXPECT_EQ(messages.back()["args"], c.args);
  }
}

TEST(ExecuteInPelkTest, ChildFrameCallsArriveFromTheMainFrame) {
  const auto& c = script_cases::kChildFrameCall;
  EXPECT_EQ(script_cases::FramesAndArgs(RunHostsim(c.scenario).Of("message")),
            c.messages);
}

TEST(ExecuteInPelkTest, EveryDocumentGetsFreshOrdinaryProperties) {
  const auto& c = script_cases::kFreshDocuments;
  EXPECT_EQ(script_cases::FramesAndArgs(RunHostsim(c.scenario).Of("message")),
            c.messages);
}

// The record bytes carried by a prompt text, decoded by OpenSSL.
std::string RecordOf(const std::string& prompt_text) {
  const std::string prefix = "type=executeInPelkSync;data=";
  EXPECT_EQ(prompt_text.compare(0, prefix.size(), prefix), 0);
  const std::string text = prompt_text.substr(prefix.size());
  std::string bytes(text.size(), '\0');
  const int length = EVP_DecodeBlock(
      reinterpret_cast<unsigned char*>(bytes.data()),
      reinterpret_cast<const unsigned char*>(text.data()),
      static_cast<int>(text.size()));
  if (length < 0)
    return "<not base64>";
  size_t pad = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
    ++pad;
  bytes.resize(static_cast<size_t>(length) - pad);
  return bytes;
}

TEST(ExecuteInPelkSyncTest, PromptCarriesTheExactRecord) {
  for (const auto& c : script_cases::kRecordCases) {
    SCOPED_TRACE(c.arguments);
    const Transcript t = RunMain(
        std::string("executeInPelk(executeInPelkSync(") + c.arguments + "))");
    const std::vector<json> prompts = t.Of("prompt");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0]["frame"], "main");
    EXPECT_EQ(script_cases::Hex(RecordOf(prompts[0]["text"])), c.record);
    EXPECT_EQ(prompts[0]["record"]["length"], script_cases::RecordLength(c));
    if (c.text) {
      EXPECT_EQ(prompts[0]["text"], c.text);
    }
    // The echoed answer is what the call returned.
    const std::vector<json> messages = t.Of("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["args"][0]["string"], prompts[0]["answer"]);
  }
}

TEST(ExecuteInPelkSyncTest, ReturnsWhatThePromptGives) {
  for (const auto& c : script_cases::kPromptCases) {
    SCOPED_TRACE(c.what);
    const Transcript t = RunMain(c.script, c.prompt);
    const std::vector<json> messages = t.Of("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["args"], c.returned);
  }
  // The page's prompt got the prompt text, and the host saw no dialog.
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main",
               "prompt = function(t) { executeInPelk('mine', t); };"
               "executeInPelkSync('ab', 7)")}}});
  EXPECT_TRUE(t.Of("prompt").empty());
  ASSERT_EQ(t.Of("message").size(), 1u);
  EXPECT_EQ(t.Of("message")[0]["args"],
            json::array({{{"string", "mine"}},
                         {{"string",
                           "type=executeInPelkSync;data="
                           "FAAAAAIAAAAAAgAAAGFiAgcAAAA="}}}));
}

TEST(ExecuteInPelkSyncTest, ChildFrameCallPromptsInTheMainFrame) {
  // Each frame's prompt reports the context it runs in.
  const char* own_prompt =
      "prompt = function(t) { executeInPelk('prompt in', where); return where; };";
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main", std::string("var where = 'main';") + own_prompt),
         Frame("child",
               std::string("var where = 'child';") + own_prompt +
                   "executeInPelk(executeInPelkSync('from child'))",
               "main")}}});
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["args"],
            json::array({{{"string", "prompt in"}}, {{"string", "main"}}}));
  EXPECT_EQ(messages[1]["args"], json::array({{{"string", "main"}}}));
}

// The prompt call is evaluated with the main frame's URL as its script URL,
// from line 1: the outermost frame of a stack taken inside it says so.
TEST(ExecuteInPelkSyncTest, PromptScriptCarriesTheMainFramesUrl) {
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main",
               "prompt = function() {"
               "  var lines = new Error().stack.split('\\n');"
               "  return lines[lines.length - 1].trim();"
               "};"),
         Frame("child", "executeInPelk(executeInPelkSync())", "main")}}});
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["args"],
            json::array({{{"string", "at https://main.test/:1:1"}}}));
}

// The record of one string of |n| 'x's.
std::string StringRecord(size_t n) {
  std::string record(13, '\0');
  const uint32_t size = static_cast<uint32_t>(13 + n);
  for (int i = 0; i < 4; ++i) {
    record[i] = static_cast<char>(size >> (8 * i));
    record[9 + i] = static_cast<char>(n >> (8 * i));
  }
  record[4] = 1;
  return record + std::string(n, 'x');
}

std::string Base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  text.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                              reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int>(bytes.size())));
  return text;
}

// The last record that fits in the dialog's message (10,240 units) goes as
// ever, byte for byte, with no default text; one byte more and the message
// is the second form's, the record whole in the default text.
TEST(ExecuteInPelkSyncTest, TheFormChangesWhereChromiumWouldCutTheMessage) {
  const Transcript t = RunMain(
      "executeInPelk(executeInPelkSync('x'.repeat(7646)),"
      " executeInPelkSync('x'.repeat(7647)))",
      {{"answer", "got it"}});
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0]["text"],
            "type=executeInPelkSync;data=" + Base64(StringRecord(7646)));
  EXPECT_EQ(prompts[0]["text"].get<std::string>().size(), 10240u);
  EXPECT_FALSE(prompts[0].contains("default"));
  EXPECT_EQ(prompts[0]["record"]["length"], 7659);
  EXPECT_EQ(prompts[1]["text"], "type=executeInPelkSync;data=@default");
  EXPECT_EQ(prompts[1]["default"], Base64(StringRecord(7647)));
  EXPECT_EQ(prompts[1]["record"]["length"], 7660);
  ASSERT_EQ(t.Of("message").size(), 1u);
  EXPECT_EQ(t.Of("message")[0]["args"],
            json::array({{{"string", "got it"}}, {{"string", "got it"}}}));
}

// 20 KiB, 1 MiB and 40 MiB reach the host through the kit whole (sizes and
// digests); one run holds all three. Each wait is bounded at five minutes
// rather than hostsim's 30 seconds: under TSan the 40 MiB call takes longer.
TEST(ExecuteInPelkSyncTest, LargeCallsReachTheHostWhole) {
  const Transcript t =
      RunHostsim(script_cases::LargeSyncScenario(), PELK_SUBPROCESS_PATH,
                 {"--max-string", "4096", "--timeout", "300"});
  EXPECT_EQ(t.hostsim_exit, 0);
  EXPECT_EQ(script_cases::LargeSyncRunMismatch(t.Of("prompt"), t.Of("message")),
            "");
}

// A 130 MiB executeInPelk and a 100 MiB executeInPelkSync (the 400 MiB call
// that once met V8's longest string cannot be carried by Chromium at all):
// each throws in the page, nothing is sent, the renderer lives on.
TEST(BridgeLimitTest, CallsBeyondChromiumsLimitThrowInThePage) {
  const auto& c = script_cases::kCallsBeyondTheLimit;
  const Transcript t = RunHostsim(c.scenario);
  EXPECT_EQ(t.hostsim_exit, 0);
  EXPECT_EQ(script_cases::FramesAndArgs(t.Of("message")), c.messages);
  ASSERT_EQ(t.Of("prompt").size(), 1u);
  EXPECT_EQ(t.Of("prompt")[0]["record"]["values"],
            json::array({{{"string", "after"}}}));
}

// Where the main frame lives in another process, a cross-site child's
// calls go out through the child: the message from it, the prompt in its
// own context with its own URL as the origin.
TEST(BridgeLimitTest, CrossSiteChildInItsOwnProcessReachesTheHostBothWays) {
  const Transcript t = RunHostsim(script_cases::CrossSiteChildScenario());
  EXPECT_EQ(t.hostsim_exit, 0);
  EXPECT_EQ(script_cases::FramesAndArgs(t.Of("message")),
            script_cases::kCrossSiteChildMessages);
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]["frame"], "child");
  EXPECT_EQ(prompts[0]["origin_url"], "https://child.test/");
}

// The prompt runs in the child's own context, not somewhere its page
// cannot see: the child's own prompt function gets it.
TEST(BridgeLimitTest, CrossSiteChildsSyncCallRunsItsOwnPrompt) {
  json main = Frame("main", "");
  main["remote"] = true;
  const Transcript t = RunHostsim(
      {{"frames",
        {main, Frame("child",
                     "prompt = function(t) { return 'own ' + location.href; };"
                     "executeInPelk(executeInPelkSync(1))",
                     "main")}}});
  EXPECT_TRUE(t.Of("prompt").empty());
  EXPECT_EQ(script_cases::FramesAndArgs(t.Of("message")),
            json::array({{{"frame", "child"},
                          {"args", {{{"string", "own https://child.test/"}}}}}}));
}

}  // namespace
