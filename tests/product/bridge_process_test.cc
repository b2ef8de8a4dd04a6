// The script functions in real V8, through hostsim and the stand-in.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "tests/product/hostsim_run.h"
#include "tests/scenarios/script_cases.h"

namespace {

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

TEST(ExecuteInPelkSyncTest, RemoteMainFrameGivesUndefinedAndNoPrompt) {
  json main = Frame("main", "");
  main["remote"] = true;
  const Transcript t = RunHostsim(
      {{"frames",
        {main, Frame("child", "var r = executeInPelkSync(1);"
                              "executeInPelk('dropped');", "main")}},
       {"prompt", "echo"},
       {"steps",
        {{{"evaluate", {{"frame", "child"}, {"script", "r === undefined"}}}}}}});
  EXPECT_TRUE(t.Of("prompt").empty());
  EXPECT_TRUE(t.Of("message").empty());
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "true");
}

// A prompt script longer than V8's longest string cannot be made: the call
// is refused like a record that cannot be built, and the renderer lives on.
TEST(ExecuteInPelkSyncTest, PromptBeyondTheLongestStringIsRefused) {
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main", "var r = executeInPelkSync('x'.repeat(400 * 1024 * 1024));")}},
       {"prompt", "echo"},
       {"steps",
        {{{"evaluate", {{"frame", "main"}, {"script", "r === undefined"}}}}}}});
  EXPECT_TRUE(t.Of("prompt").empty());
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "true");
  EXPECT_EQ(t.hostsim_exit, 0);
}

}  // namespace
