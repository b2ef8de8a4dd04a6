// The script bridge and evaluation under Wine, on the stand-in's Duktape
// engine: hostsim's simulator, in this process, drives the product's .exe
// through scenarios, as the Linux tests do with V8. Cases that share a
// document run in one scenario, to keep the number of Wine processes low.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/windows/hostsim_session.h"

namespace {

using wintest::json;
using wintest::RunHostsim;
using wintest::Transcript;

json Frame(const std::string& name, const std::string& script,
           const std::string& parent = "") {
  json frame = {{"name", name},
                {"url", "https://" + name + ".test/"},
                {"script", script}};
  if (!parent.empty())
    frame["parent"] = parent;
  return frame;
}

TEST(WindowsScriptTest, ExecuteInPelkGivesEachArgumentItsEntry) {
  const json null_entry = {{"null", nullptr}};
  const struct {
    const char* arguments;
    json args;
  } cases[] = {
      {"", json::array()},
      {"true, 7, 2.5, 's'",
       {{{"bool", true}}, {{"int", 7}}, {{"double", 2.5}}, {{"string", "s"}}}},
      {"null, undefined, [], function() {}, {}",
       {null_entry, null_entry, null_entry, null_entry, null_entry}},
      // Objects, whatever they wrap, and symbols have no entry type.
      {"new Boolean(true), new Date(0), Symbol('s')",
       {null_entry, null_entry, null_entry}},
      {"3000000000, -1, 2147483647, -2147483648, 2147483648",
       {{{"double", 3000000000.0}}, {{"int", -1}}, {{"int", 2147483647}},
        {{"int", -2147483648}}, {{"double", 2147483648.0}}}},
      {"6 / 3, 0.1 + 0.2, NaN, 1 / 0",
       {{{"int", 2}}, {{"double", 0.1 + 0.2}}, {{"double", "NaN"}},
        {{"double", "Infinity"}}}},
      {"'h\\u00e9', 'a\\u0000b', '\\ud83d\\ude00', '\xF0\x9F\x98\x80'",
       {{{"string", "h\u00e9"}}, {{"string", std::string("a\0b", 3)}},
        {{"string", "\xF0\x9F\x98\x80"}}, {{"string", "\xF0\x9F\x98\x80"}}}},
      {"executeInPelk() === undefined", {{{"bool", true}}}},
  };
  std::string script;
  for (const auto& c : cases)
    script += std::string("executeInPelk(") + c.arguments + ");\n";
  const Transcript t = RunHostsim({{"frames", {Frame("main", script)}}});
  // The call inside the last case sends a message of its own first.
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), std::size(cases) + 1);
  for (size_t i = 0, m = 0; i < std::size(cases); ++i, ++m) {
    SCOPED_TRACE(cases[i].arguments);
    if (i + 1 == std::size(cases))
      ++m;
    EXPECT_EQ(messages[m]["name"], "executeInPelk");
    EXPECT_EQ(messages[m]["frame"], "main");
    EXPECT_EQ(messages[m]["args"], cases[i].args);
  }
}

TEST(WindowsScriptTest, ChildFrameCallsArriveFromTheMainFrame) {
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main", ""), Frame("child", "executeInPelk('c')", "main")}}});
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["frame"], "main");
  EXPECT_EQ(messages[0]["args"], json::array({{{"string", "c"}}}));
}

TEST(WindowsScriptTest, EveryDocumentGetsFreshOrdinaryProperties) {
  const Transcript t = RunHostsim(
      {{"frames",
        {Frame("main",
               "var send = executeInPelk;"
               "executeInPelk = 1;"
               "var replaced = executeInPelk === 1;"
               "var deleted = delete executeInPelkSync;"
               "Math.mark = 1;"
               "send(replaced, deleted, typeof executeInPelkSync);")}},
       {"steps",
        {{{"load",
           {{"frame", "main"},
            {"url", "https://main.test/next"},
            {"script",
             "executeInPelk(typeof executeInPelk, typeof executeInPelkSync,"
             " typeof send, typeof Math.mark)"}}}}}}});
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["args"],
            json::array({{{"bool", true}}, {{"bool", true}},
                         {{"string", "undefined"}}}));
  EXPECT_EQ(messages[1]["args"],
            json::array({{{"string", "function"}}, {{"string", "function"}},
                         {{"string", "undefined"}}, {{"string", "undefined"}}}));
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

// The record bytes of a prompt text, by a decoder written for the test.
std::string RecordOf(const std::string& prompt_text) {
  const std::string prefix = "type=executeInPelkSync;data=";
  if (prompt_text.compare(0, prefix.size(), prefix) != 0)
    return "<no prefix>";
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : prompt_text.substr(prefix.size())) {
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
  const struct {
    const char* arguments;
    const char* record;
  } cases[] = {
      {"", "08 00 00 00 00 00 00 00"},
      {"'ab', 7", "14 00 00 00 02 00 00 00 00 02 00 00 00 61 62 02 07 00 00 00"},
      {"'ab', 7, true, null, 2.5",
       "1F 00 00 00 05 00 00 00 00 02 00 00 00 61 62 02 07 00 00 00 01 01 03 "
       "00 00 00 00 00 00 04 40"},
      {"'\\u00e9'", "0F 00 00 00 01 00 00 00 00 02 00 00 00 C3 A9"},
      {"'a\\u0000b'", "10 00 00 00 01 00 00 00 00 03 00 00 00 61 00 62"},
      {"'\\ud800'", "10 00 00 00 01 00 00 00 00 03 00 00 00 EF BF BD"},
      {"3000000000", "11 00 00 00 01 00 00 00 03 00 00 00 C0 0B 5A E6 41"},
  };
  std::string script;
  for (const auto& c : cases) {
    script += std::string("executeInPelk(executeInPelkSync(") + c.arguments +
              "));\n";
  }
  const Transcript t = RunHostsim({{"frames", {Frame("main", script)}},
                            {"prompt", "echo"}});
  const std::vector<json> prompts = t.Of("prompt");
  const std::vector<json> messages = t.Of("message");
  ASSERT_EQ(prompts.size(), std::size(cases));
  ASSERT_EQ(messages.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].arguments);
    EXPECT_EQ(prompts[i]["frame"], "main");
    EXPECT_EQ(Hex(RecordOf(prompts[i]["text"])), cases[i].record);
    // The echoed answer is what the call returned.
    EXPECT_EQ(messages[i]["args"][0]["string"], prompts[i]["answer"]);
  }
  // The overview's example: 20 bytes, 28 characters.
  EXPECT_EQ(prompts[1]["text"],
            "type=executeInPelkSync;data=FAAAAAIAAAAAAgAAAGFiAgcAAAA=");
  EXPECT_EQ(prompts[2]["record"]["length"], 31);
}

TEST(WindowsScriptTest, ExecuteInPelkSyncReturnsWhatThePromptGives) {
  const struct {
    const char* what;
    json prompt;
    const char* script;
    json returned;  // what the page sends on with executeInPelk
  } cases[] = {
      {"answered", json::parse(R"({"answer": "host says \u00e9"})"),
       "executeInPelk(executeInPelkSync(1))",
       {{{"string", "host says \u00e9"}}}},
      {"cancelled", json::parse(R"({"cancel": true})"),
       "executeInPelk(executeInPelkSync(1) === null)", {{{"bool", true}}}},
      {"page's own prompt", json::parse(R"({"answer": "host"})"),
       "prompt = function(t) { return 'own'; };"
       "executeInPelk(executeInPelkSync(7))",
       {{{"string", "own"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Transcript t =
        RunHostsim({{"frames", {Frame("main", c.script)}}, {"prompt", c.prompt}});
    const std::vector<json> messages = t.Of("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["args"], c.returned);
  }
}

TEST(WindowsScriptTest, ChildFrameCallPromptsInTheMainFrame) {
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

json Evaluate(const std::string& script, const std::string& frame = "main") {
  return {{"evaluate", {{"frame", frame}, {"script", script}}}};
}

TEST(WindowsScriptTest, EvaluationOutcomesBecomeText) {
  const struct {
    const char* script;
    json result;
  } cases[] = {
      {"1 + 1", "2"},
      {"2", "2"},
      {"-2147483648", "-2147483648"},
      {"-0", "-0.000000"},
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
      {"var x = 1; if (x) { 'then' } else { 'else' }", "then"},
      {"undefined", nullptr},
      {"({})", nullptr},
      {"new Date(0)", nullptr},
      {"", nullptr},
  };
  json steps = json::array();
  for (const auto& c : cases)
    steps.push_back(Evaluate(c.script));
  // Duktape words its compile errors in its own way; the form is V8's.
  steps.push_back(Evaluate("1 +"));
  const Transcript t = RunHostsim({{"frames", {Frame("main", "")}}, {"steps", steps}});
  const std::vector<json> e = t.Of("evaluate");
  ASSERT_EQ(e.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].script);
    EXPECT_EQ(e[i]["reached"], true);
    EXPECT_EQ(e[i]["state"], 2);
    EXPECT_EQ(e[i]["result"], cases[i].result);
    EXPECT_EQ(e[i]["handled"], true);
  }
  const std::string syntax_error = e.back()["result"].get<std::string>();
  EXPECT_EQ(syntax_error.rfind("Uncaught SyntaxError: ", 0), 0u)
      << syntax_error;
}

TEST(WindowsScriptTest, MalformedRequestsRunNothing) {
  const json touch = {{"string", "touched = 1"}};
  const json block = {{"string", "pelk-unused"}};
  const struct {
    const char* what;
    const char* name;
    json args;
  } cases[] = {
      {"letter case", "evaluatejavascript", {block, touch}},
      {"one entry", "EvaluateJavaScript", {touch}},
      {"three entries", "EvaluateJavaScript", {block, touch, touch}},
  };
  json steps = json::array();
  for (const auto& c : cases) {
    steps.push_back(
        {{"message", {{"frame", "main"}, {"name", c.name}, {"args", c.args}}}});
  }
  steps.push_back(Evaluate("typeof touched"));
  const Transcript t = RunHostsim({{"frames", {Frame("main", "")}}, {"steps", steps}});
  const std::vector<json> handled = t.Of("handled");
  ASSERT_EQ(handled.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(handled[i]["result"], false);
  }
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "undefined");
}

TEST(WindowsScriptTest, FrameWithoutContextHandsOffNoResult) {
  json main = Frame("main", "");
  main["remote"] = true;
  const Transcript t = RunHostsim({{"frames", {main}}, {"steps", {Evaluate("1")}}});
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const json e = t.Of("evaluate")[0];
  EXPECT_EQ(e["reached"], true);
  EXPECT_EQ(e["state"], 2);
  EXPECT_EQ(e["result"], nullptr);
  EXPECT_EQ(e["handled"], true);
}

}  // namespace
