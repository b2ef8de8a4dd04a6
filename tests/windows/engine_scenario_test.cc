// The stand-in's Duktape engine against CEF's rules, seen through the
// stand-in's test application under Wine: how values are classified, what
// Eval gives, and what a CreateFunction handler's outcome makes of a call.
#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/cefsim/script_value_cases.h"
#include "tests/hostsim_transcript.h"

namespace {

using hostsim_test::json;
using hostsim_test::Transcript;

constexpr char kTestApp[] = "cefsim_testapp.exe";

json Main(const std::string& script) {
  return {{"name", "main"}, {"url", "https://main.test/"}, {"script", script}};
}

Transcript RunTestApp(const json& scenario) {
  return hostsim_test::RunHostsim(scenario, kTestApp);
}

// The messages named |name| of a transcript.
std::vector<json> Messages(const Transcript& t, const std::string& name) {
  std::vector<json> found;
  for (const json& m : t.Of("message")) {
    if (m["name"] == name)
      found.push_back(m);
  }
  return found;
}

double Number(const json& entry) {
  const json& v = entry.begin().value();
  if (v.is_string())
    return v == "NaN" ? std::nan("") : std::stod(v.get<std::string>());
  return v.get<double>();
}

TEST(WindowsEngineTest, ClassifiesValuesAsCefDoes) {
  struct Case {
    const char* expr;
    const char* flags;
    int int_value;
    double uint_value;
    double double_value;
    std::string string_value;
    bool bool_value;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"7", "int,uint,double", 7, 7, 7, "", false},
      {"-1", "int,uint,double", -1, 4294967295.0, -1, "", false},
      {"2.5", "double", 0, 0, 2.5, "", false},
      {"3000000000", "int,uint,double", -1294967296, 3000000000.0,
       3000000000.0, "", false},
      {"2147483648", "int,uint,double", INT32_MIN, 2147483648.0, 2147483648.0,
       "", false},
      {"4294967296", "double", 0, 0, 4294967296.0, "", false},
      {"0.1 + 0.2", "double", 0, 0, 0.1 + 0.2, "", false},
      {"-0", "double", 0, 0, -0.0, "", false},
      {"NaN", "double", 0, 0, nan, "", false},
      {"''", "string", 0, 0, 0, "", false},
      {"'a\\0b'", "string", 0, 0, 0, std::string("a\0b", 3), false},
      {"'\\uD83D\\uDE00\\u00e9'", "string", 0, 0, 0, "\xF0\x9F\x98\x80\xC3\xA9",
       false},
      {"true", "bool", 0, 0, 0, "", true},
      {"false", "bool", 0, 0, 0, "", false},
      {"new Boolean(true)", "object", 0, 0, 0, "", false},
      {"null", "null", 0, 0, 0, "", false},
      {"undefined", "undefined", 0, 0, 0, "", false},
      {"[]", "object,array", 0, 0, 0, "", false},
      {"({})", "object", 0, 0, 0, "", false},
      {"(function f() {})", "object,function", 0, 0, 0, "", false},
      {"Symbol('s')", "", 0, 0, 0, "", false},
      {"new Date(0)", "date", 0, 0, 0, "", false},
  };
  std::string script = "probe(";
  for (const auto& c : cases)
    script += std::string(c.expr) + ", ";
  script += "0)";
  const Transcript t = RunTestApp({{"frames", {Main(script)}}});
  const std::vector<json> probes = Messages(t, "probe");
  ASSERT_EQ(probes.size(), 1u);
  const json& got = probes[0]["args"];
  ASSERT_EQ(got.size(), 6 * (std::size(cases) + 1));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.expr);
    const size_t at = 6 * i;
    EXPECT_EQ(got[at]["string"], c.flags);
    EXPECT_EQ(got[at + 1]["int"], c.int_value);
    EXPECT_EQ(Number(got[at + 2]), c.uint_value);
    const double d = Number(got[at + 3]);
    if (std::isnan(c.double_value)) {
      EXPECT_TRUE(std::isnan(d));
    } else {
      EXPECT_EQ(d, c.double_value);
      EXPECT_EQ(std::signbit(d), std::signbit(c.double_value));
    }
    EXPECT_EQ(got[at + 4]["string"], c.string_value);
    EXPECT_EQ(got[at + 5]["bool"], c.bool_value);
  }
}

TEST(WindowsEngineTest, EvalAndNativeFunctionOutcomes) {
  const struct {
    const char* code;
    bool ok;
    json second;  // flags of the value, the exception's message, or null
  } cases[] = {
      {"1 + 1", true, "int,uint,double"},
      {"var v = 'x'; v", true, "string"},
      {"throw new Error('boom')", false, "Uncaught Error: boom"},
      {"throw 42", false, "Uncaught 42"},
      {"", false, nullptr},
      {"native('return', 5)", true, "int,uint,double"},
      {"native('throw', 'bad')", false, "Uncaught Error: bad"},
      {"try { native('throw', 'bad') } catch (e) {"
       " e instanceof Error && e.message }",
       true, "string"},
      {"native('false', 5)", true, "undefined"},
      {"native('none')", true, "undefined"},
  };
  json steps = json::array();
  for (const auto& c : cases) {
    steps.push_back({{"message",
                      {{"frame", "main"},
                       {"name", "Eval"},
                       {"args",
                        {{{"string", c.code}},
                         {{"string", "https://main.test/eval"}}}}}}});
  }
  steps.push_back(
      {{"message",
        {{"frame", "main"},
         {"name", "Eval"},
         {"args", {{{"string", "(1 + ))"}}, {{"string", "u"}}}}}}});
  const Transcript t =
      RunTestApp({{"frames", {Main("")}}, {"steps", steps}});
  const std::vector<json> results = Messages(t, "evalResult");
  ASSERT_EQ(results.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].code);
    const json& args = results[i]["args"];
    EXPECT_EQ(args[0]["bool"], cases[i].ok);
    if (cases[i].second.is_null())
      EXPECT_EQ(args[1], json({{"null", nullptr}}));
    else
      EXPECT_EQ(args[1]["string"], cases[i].second);
  }
  // Every exception Eval returns reaches the page's error reporting too,
  // in order.
  std::vector<json> expected_uncaught;
  for (const auto& c : cases) {
    if (!c.ok && !c.second.is_null())
      expected_uncaught.push_back(c.second);
  }
  const std::vector<json> uncaught = t.Of("uncaught");
  ASSERT_EQ(uncaught.size(), expected_uncaught.size() + 1);
  for (size_t i = 0; i < expected_uncaught.size(); ++i)
    EXPECT_EQ(uncaught[i]["message"], expected_uncaught[i]);
  EXPECT_EQ(uncaught.back()["message"], results.back()["args"][1]["string"]);
  // The value a handler returns arrives intact; the message a handler
  // throws is the Error's.
  EXPECT_EQ(results[5]["args"][2]["int"], 5);
  EXPECT_EQ(results[7]["args"][5]["string"], "bad");
  // Duktape words compile errors in its own way; the form is V8's.
  const std::string syntax = results.back()["args"][1]["string"];
  EXPECT_EQ(syntax.rfind("Uncaught SyntaxError: ", 0), 0u) << syntax;
}

TEST(WindowsEngineTest, ContextsPerDocumentWithPrompt) {
  const Transcript t = RunTestApp(
      {{"frames", {Main("var kept = 1; probe(typeof kept)")}},
       {"prompt", json::parse(R"({"answer": "a\u0000b"})")},
       {"steps",
        {{{"load",
           {{"frame", "main"},
            {"url", "https://main.test/2"},
            {"script",
             "probe(typeof kept, typeof prompt, prompt('q', 'd'),"
             " Object.getOwnPropertyDescriptor(this, 'prompt').writable)"}}}}}}});
  const std::vector<json> created = Messages(t, "contextCreated");
  ASSERT_EQ(created.size(), 2u);
  for (const json& c : created) {
    // The new context is current in OnContextCreated, with `prompt`.
    EXPECT_EQ(c["args"][4]["bool"], true);
    EXPECT_EQ(c["args"][5]["bool"], true);
  }
  for (const json& c : created) {
    // A new object at each GetV8Context, all IsSame.
    EXPECT_EQ(c["args"][6]["bool"], true);
    EXPECT_EQ(c["args"][7]["bool"], true);
  }
  const std::vector<json> released = Messages(t, "contextReleased");
  ASSERT_GE(released.size(), 1u);
  EXPECT_EQ(released[0]["args"][1]["bool"], true);  // still valid then
  // ... where script is forbidden: Enter, Eval and GetGlobal fail.
  EXPECT_EQ(released[0]["args"][2]["bool"], false);
  EXPECT_EQ(released[0]["args"][3]["bool"], false);
  EXPECT_EQ(released[0]["args"][4]["bool"], false);
  const std::vector<json> probes = Messages(t, "probe");
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[1]["args"][4]["string"], "undefined");
  EXPECT_EQ(probes[1]["args"][10]["string"], "function");
  EXPECT_EQ(probes[1]["args"][16]["string"], std::string("a\0b", 3));
  EXPECT_EQ(probes[1]["args"][23]["bool"], true);
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]["text"], "q");
  EXPECT_EQ(prompts[0]["default"], "d");
}

}  // namespace

namespace {

// The page environment on Duktape: window, location, timers (a wait step
// lets them fire); queueMicrotask's callbacks run as promise jobs, before
// any timer.
TEST(WindowsEngineTest, PageEnvironment) {
  const Transcript t = RunTestApp(
      {{"frames",
        {Main("probe(window === this, self === window, location.pathname,"
              " location.origin);"
              "setTimeout(function (x) { probe('timer', x); }, 5, 'arg');"
              "queueMicrotask(function () { probe('micro'); });")}},
       {"steps", {{{"wait", {{"ms", 300}}}}}}});
  const std::vector<json> probes = Messages(t, "probe");
  ASSERT_EQ(probes.size(), 3u);
  const json& env = probes[0]["args"];
  ASSERT_EQ(env.size(), 24u);
  EXPECT_EQ(env[5]["bool"], true);
  EXPECT_EQ(env[11]["bool"], true);
  EXPECT_EQ(env[16]["string"], "/");
  EXPECT_EQ(env[22]["string"], "https://main.test");
  EXPECT_EQ(probes[1]["args"][4]["string"], "micro");
  EXPECT_EQ(probes[2]["args"][4]["string"], "timer");
  EXPECT_EQ(probes[2]["args"][10]["string"], "arg");
}

}  // namespace

namespace {

// Duktape's prompt path: the message is cut to 10,240 UTF-16 units (a pair
// split), the default text goes whole; both prompt's forms reach the host.
TEST(WindowsEngineTest, PromptMessageIsCutDefaultGoesWhole) {
  const Transcript t = RunTestApp(
      {{"frames",
        {Main("prompt('y'.repeat(10239) + '\\uD83D\\uDE00tail',"
              " 'd'.repeat(20000));"
              "prompt('z'.repeat(10240));")}},
       {"prompt", {{"cancel", true}}}});
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 2u);
  // Printed under the default bound of 4096 bytes: a head, the length and
  // a digest.
  EXPECT_EQ(prompts[0]["text"]["bytes"], 10239 + 3);  // U+FFFD for the half
  EXPECT_EQ(prompts[0]["default"]["bytes"], 20000);
  EXPECT_EQ(prompts[1]["text"]["bytes"], 10240);
  EXPECT_FALSE(prompts[1].contains("default"));  // none without a text
}

// A "sandbox": true scenario is refused on Windows, with the reason.
TEST(WindowsEngineTest, SandboxIsBadInput) {
  hostsim::Scenario parsed;
  std::string error;
  EXPECT_FALSE(hostsim::ParseScenario(R"({"sandbox": true})", ".", &parsed,
                                      &error));
  EXPECT_NE(error.find("sandbox"), std::string::npos) << error;
  EXPECT_TRUE(hostsim::ParseScenario(R"({"sandbox": false})", ".", &parsed,
                                     &error))
      << error;
}

}  // namespace

namespace {

namespace cases = script_value_cases;

json MessageStep(const std::string& name, const std::string& code) {
  json args = json::array();
  if (!code.empty())
    args.push_back({{"string", code}});
  return {{"message", {{"frame", "main"}, {"name", name}, {"args", args}}}};
}

// The cases of tests/cefsim on Duktape: each case's text through Eval, and
// what the page's error reporting saw, in order.
void CheckTextCases(const cases::TextCase* begin, const cases::TextCase* end) {
  json steps = json::array();
  for (const cases::TextCase* c = begin; c != end; ++c)
    steps.push_back(MessageStep("Eval", cases::EvalCode(c->code)));
  const Transcript t = RunTestApp(
      {{"frames", {Main(cases::kPrelude)}}, {"steps", steps}});
  const std::vector<json> results = Messages(t, "evalResult");
  ASSERT_EQ(results.size(), static_cast<size_t>(end - begin));
  std::vector<std::string> expected_uncaught;
  for (const cases::TextCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->code);
    const json& args = results[c - begin]["args"];
    ASSERT_EQ(args[0]["bool"], true) << args.dump();
    EXPECT_EQ(args[5]["string"], c->want);
    if (*c->uncaught)
      expected_uncaught.push_back(c->uncaught);
  }
  std::vector<std::string> uncaught;
  for (const json& u : t.Of("uncaught"))
    uncaught.push_back(u["message"]);
  EXPECT_EQ(uncaught, expected_uncaught);
}

TEST(WindowsEngineTest, ScriptValueCallsOnObjectsAndArrays) {
  CheckTextCases(std::begin(cases::kObjectCases),
                 std::end(cases::kObjectCases));
}

TEST(WindowsEngineTest, ScriptValueDatesAndPromises) {
  CheckTextCases(std::begin(cases::kDateAndPromiseCases),
                 std::end(cases::kDateAndPromiseCases));
}

// Duktape's promises awaited as a host awaits them: reactions due run at
// the outermost Exit, never before; others when a timer settles them.
TEST(WindowsEngineTest, PromisesAwaitedThroughThenHandlers) {
  json steps = json::array();
  for (const auto& c : cases::kAwaitCases) {
    steps.push_back(MessageStep("Await", c.code));
    if (c.later)
      steps.push_back({{"wait", {{"ms", 300}}}});
  }
  // Rejections that nothing handles, which are not reported either.
  const Transcript t = RunTestApp(
      {{"frames", {Main("Promise.reject(new Error('quiet'));"
                        "cefapi('reject', cefapi('promise'), 'quiet too');")}},
       {"steps", steps}});
  std::vector<json> seen;
  for (const json& m : t.Of("message")) {
    if (m["name"] == "awaitStarted" || m["name"] == "settled" ||
        m["name"] == "exited")
      seen.push_back(m);
  }
  ASSERT_EQ(seen.size(), 3 * std::size(cases::kAwaitCases));
  for (size_t i = 0; i < std::size(cases::kAwaitCases); ++i) {
    const cases::AwaitCase& c = cases::kAwaitCases[i];
    SCOPED_TRACE(c.code);
    const json& started = seen[3 * i];
    const json& settled = seen[3 * i + (c.later ? 2 : 1)];
    ASSERT_EQ(started["name"], "awaitStarted");
    EXPECT_EQ(started["args"][0]["bool"], c.is_promise);
    EXPECT_EQ(started["args"][1]["bool"], true);
    EXPECT_EQ(seen[3 * i + (c.later ? 1 : 2)]["name"], "exited");
    ASSERT_EQ(settled["name"], "settled");
    EXPECT_EQ(settled["args"][0]["string"], c.handler);
    EXPECT_EQ(settled["args"][1]["string"], c.flags);
    if (settled["args"][2].contains("int"))
      EXPECT_EQ(settled["args"][2]["int"], c.number);
    else
      EXPECT_EQ(settled["args"][2]["string"], c.text);
  }
  // No rejection, handled or not, reached the page's error reporting.
  EXPECT_TRUE(t.Of("uncaught").empty());
}

// Calls that need a context fail outside every context; CreateDate needs
// none.
TEST(WindowsEngineTest, ScriptValueCallsOutsideEveryContext) {
  const Transcript t = RunTestApp(
      {{"frames", {Main("")}}, {"steps", {MessageStep("Outside", "")}}});
  const std::vector<json> outside = Messages(t, "outside");
  ASSERT_EQ(outside.size(), 1u);
  const json& args = outside[0]["args"];
  ASSERT_EQ(args.size(), 9u);
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(args[i]["bool"], false) << i;
  EXPECT_EQ(Number(args[8]), 1500.0);
}

}  // namespace
