// The script functions in real V8, through hostsim and the stand-in.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "tests/product/hostsim_run.h"

namespace {

json Frame(const std::string& name, const std::string& script,
           const std::string& parent = "") {
  json frame = {{"name", name},
                {"url", "https://" + name + ".test/"},
                {"script", script}};
  if (!parent.empty())
    frame["parent"] = parent;
  return frame;
}

// Runs |script| in a main frame and answers prompts with |prompt|.
Transcript RunMain(const std::string& script, json prompt = "echo",
                   json steps = json::array()) {
  return RunHostsim({{"frames", {Frame("main", script)}},
                     {"prompt", prompt},
                     {"steps", steps}});
}

TEST(ExecuteInPelkTest, EachArgumentGetsItsEntry) {
  const struct {
    const char* call;
    json args;
  } cases[] = {
      {"executeInPelk()", json::array()},
      {"executeInPelk(true, 7, 2.5, 's')",
       {{{"bool", true}}, {{"int", 7}}, {{"double", 2.5}}, {{"string", "s"}}}},
      {"executeInPelk('s', {}, 7)",
       {{{"string", "s"}}, {{"null", nullptr}}, {{"int", 7}}}},
      {"executeInPelk(null, undefined, [], function() {})",
       {{{"null", nullptr}}, {{"null", nullptr}}, {{"null", nullptr}},
        {{"null", nullptr}}}},
      {"executeInPelk(3000000000, -1)",
       {{{"double", 3000000000.0}}, {{"int", -1}}}},
      {"executeInPelk(executeInPelk(1) === undefined)", {{{"bool", true}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const Transcript t = RunMain(c.call);
    EXPECT_EQ(t.hostsim_exit, 0);
    const std::vector<json> messages = t.Of("message");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back()["name"], "executeInPelk");
    EXPECT_EQ(messages.back()["frame"], "main");
    EXPECT_EQ(messages.back()["args"], c.args);
  }
}

TEST(ExecuteInPelkTest, ChildFrameCallsArriveFromTheMainFrame) {
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main", ""), Frame("child", "executeInPelk('c')", "main")}}});
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["frame"], "main");
  EXPECT_EQ(messages[0]["args"], json::array({{{"string", "c"}}}));
}

TEST(ExecuteInPelkTest, EveryDocumentGetsFreshOrdinaryProperties) {
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main",
               "var send = executeInPelk;"
               "executeInPelk = 1;"
               "var replaced = executeInPelk === 1;"
               "var deleted = delete executeInPelkSync;"
               "send(replaced, deleted, typeof executeInPelkSync);")}},
       {"steps",
        {{{"load",
           {{"frame", "main"},
            {"url", "https://main.test/next"},
            {"script",
             "executeInPelk(typeof executeInPelk, typeof executeInPelkSync)"}}}}}}});
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["args"],
            json::array({{{"bool", true}}, {{"bool", true}},
                         {{"string", "undefined"}}}));
  EXPECT_EQ(messages[1]["args"],
            json::array({{{"string", "function"}}, {{"string", "function"}}}));
}

std::string Hex(const std::string& bytes) {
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
  const struct {
    const char* arguments;
    const char* record;
  } cases[] = {
      {"", "08 00 00 00 00 00 00 00"},
      {"null, undefined, {}", "08 00 00 00 03 00 00 00"},
      {"'ab', 7, true, null, 2.5",
       "1F 00 00 00 05 00 00 00 00 02 00 00 00 61 62 02 07 00 00 00 01 01 03 "
       "00 00 00 00 00 00 04 40"},
      {"'ab', 7",
       "14 00 00 00 02 00 00 00 00 02 00 00 00 61 62 02 07 00 00 00"},
      {"'\\u00e9'", "0F 00 00 00 01 00 00 00 00 02 00 00 00 C3 A9"},
      {"'a\\u0000b'", "10 00 00 00 01 00 00 00 00 03 00 00 00 61 00 62"},
      {"'\\ud800'", "10 00 00 00 01 00 00 00 00 03 00 00 00 EF BF BD"},
      {"-1, 1.5",
       "16 00 00 00 02 00 00 00 02 FF FF FF FF 03 00 00 00 00 00 00 F8 3F"},
      {"3000000000", "11 00 00 00 01 00 00 00 03 00 00 00 C0 0B 5A E6 41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Transcript t = RunMain(std::string("executeInPelk(executeInPelkSync(") +
                                 c.arguments + "))");
    const std::vector<json> prompts = t.Of("prompt");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0]["frame"], "main");
    EXPECT_EQ(Hex(RecordOf(prompts[0]["text"])), c.record);
    // The echoed answer is what the call returned.
    const std::vector<json> messages = t.Of("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["args"][0]["string"], prompts[0]["answer"]);
  }
  // The overview's example: 20 bytes, 28 characters.
  const Transcript t = RunMain("executeInPelkSync('ab', 7)");
  ASSERT_EQ(t.Of("prompt").size(), 1u);
  EXPECT_EQ(t.Of("prompt")[0]["text"],
            "type=executeInPelkSync;data=FAAAAAIAAAAAAgAAAGFiAgcAAAA=");
}

TEST(ExecuteInPelkSyncTest, ReturnsWhatThePromptGives) {
  const struct {
    const char* what;
    json prompt;
    json frames;
    json returned;  // what the page sends on with executeInPelk
  } cases[] = {
      {"answered", json::parse(R"({"answer": "host says"})"),
       {Frame("main", "executeInPelk(executeInPelkSync(1))")},
       {{{"string", "host says"}}}},
      {"cancelled", json::parse(R"({"cancel": true})"),
       {Frame("main", "executeInPelk(executeInPelkSync(1) === null)")},
       {{{"bool", true}}}},
      {"page's own prompt", json::parse(R"({"answer": "host"})"),
       {Frame("main",
              "prompt = function(t) { executeInPelk('mine', t);"
              " return 'own'; };"
              "executeInPelk(executeInPelkSync(7))")},
       {{{"string", "own"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Transcript t =
        RunHostsim({{"frames", c.frames}, {"prompt", c.prompt}});
    const std::vector<json> messages = t.Of("message");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back()["args"], c.returned);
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

}  // namespace
