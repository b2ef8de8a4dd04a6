// CefV8Value's object, array, date and promise calls, through the test
// application in a real renderer: what each gives, when promise reactions
// run, and what a call outside every context does.
#include <string>

#include "tests/cefsim/renderer_session.h"
#include "tests/cefsim/script_value_cases.h"

namespace cefsim {
namespace {

constexpr char16_t kMain[] = u"main";
constexpr char16_t kUrl[] = u"https://app.test/";

namespace cases = script_value_cases;

std::u16string U16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class ScriptValuesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(s_.StartWithBrowser());
    s_.Load(kMain, u"", kUrl, U16(cases::kPrelude));
    s_.ExpectFrameMessage(u"contextCreated");
  }
  void TearDown() override { EXPECT_EQ(s_.Exit(0), 0); }

  // String(code)'s value through Eval; what the page saw as uncaught first.
  std::string EvalText(const std::string& code, const std::string& uncaught) {
    s_.Message(kMain, u"Eval", {U16(cases::EvalCode(code.c_str()))});
    if (!uncaught.empty()) {
      EXPECT_EQ(Utf8(s_.Expect<UncaughtErrorMsg>().message), uncaught);
    }
    const WireValueList r = s_.ExpectFrameMessage(u"evalResult").args;
    s_.ExpectHandled(u"Eval");
    if (r.size() < 6 || !std::get<bool>(r[0])) {
      ADD_FAILURE() << "Eval failed: "
                    << (r.size() > 1 && std::holds_alternative<std::u16string>(r[1])
                            ? Utf8(std::get<std::u16string>(r[1]))
                            : std::string());
      return "";
    }
    return Utf8(std::get<std::u16string>(r[5]));
  }

  RendererSession s_;
};

TEST_F(ScriptValuesTest, CallsOnObjectsAndArrays) {
  for (const auto& c : cases::kObjectCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(EvalText(c.code, c.uncaught), c.want);
  }
}

TEST_F(ScriptValuesTest, DatesAndPromisesAsValues) {
  for (const auto& c : cases::kDateAndPromiseCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(EvalText(c.code, c.uncaught), c.want);
  }
}

// A value awaited as a host awaits one: then called from outside script
// with two CreateFunction handlers inside Enter/Exit. Reactions that are due
// run at the outermost Exit, never before; others when their promise settles
// later, on a timer.
TEST_F(ScriptValuesTest, AwaitedThroughThenHandlers) {
  for (const auto& c : cases::kAwaitCases) {
    SCOPED_TRACE(c.code);
    s_.Message(kMain, u"Await", {U16(c.code)});
    const WireValueList started = s_.ExpectFrameMessage(u"awaitStarted").args;
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(std::get<bool>(started[0]), c.is_promise);
    EXPECT_TRUE(std::get<bool>(started[1]));
    if (c.later) {
      s_.ExpectFrameMessage(u"exited");
      s_.ExpectHandled(u"Await");
    }
    const WireValueList settled = s_.ExpectFrameMessage(u"settled").args;
    ASSERT_EQ(settled.size(), 3u);
    EXPECT_EQ(Utf8(std::get<std::u16string>(settled[0])), c.handler);
    EXPECT_EQ(Utf8(std::get<std::u16string>(settled[1])), c.flags);
    if (std::holds_alternative<int32_t>(settled[2])) {
      EXPECT_EQ(std::get<int32_t>(settled[2]), c.number);
    } else {
      EXPECT_EQ(Utf8(std::get<std::u16string>(settled[2])), c.text);
    }
    if (!c.later) {
      s_.ExpectFrameMessage(u"exited");
      s_.ExpectHandled(u"Await");
    }
  }
  // A thenable that is no promise: its then runs straight away.
  s_.Message(kMain, u"Await", {std::u16string(
                                  u"({then: function (f) { f('direct'); }})")});
  const WireValueList settled = s_.ExpectFrameMessage(u"settled").args;
  EXPECT_EQ(std::get<std::u16string>(settled[2]), u"direct");
  EXPECT_FALSE(std::get<bool>(s_.ExpectFrameMessage(u"awaitStarted").args[0]));
  s_.ExpectFrameMessage(u"exited");
  s_.ExpectHandled(u"Await");
  s_.Sync();
}

// A rejection that nothing handles is not reported to the page.
TEST_F(ScriptValuesTest, UnhandledRejectionsAreNotReported) {
  s_.Load(kMain, u"", kUrl,
          u"Promise.reject(new Error('quiet'));"
          u"cefapi('reject', cefapi('promise'), 'quiet too');"
          u"setTimeout(function () { probe('done'); }, 10);");
  s_.ExpectFrameMessage(u"contextReleased");
  s_.ExpectFrameMessage(u"contextCreated");
  s_.ExpectFrameMessage(u"probe");
  s_.Sync();
}

// Calls that need a context fail outside every context, as CEF's do;
// CreateDate needs none.
TEST_F(ScriptValuesTest, CallsOutsideEveryContext) {
  s_.Message(kMain, u"Outside");
  const WireValueList got = s_.ExpectFrameMessage(u"outside").args;
  s_.ExpectHandled(u"Outside");
  ASSERT_EQ(got.size(), 9u);
  const char* names[] = {"GetValue",      "HasValue",     "GetKeys",
                         "SetValue",      "CreateArray",  "CreateObject",
                         "CreatePromise", "ExecuteFunction"};
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_FALSE(std::get<bool>(got[i])) << names[i];
  EXPECT_EQ(std::get<double>(got[8]), 1500.0);
}

}  // namespace
}  // namespace cefsim
