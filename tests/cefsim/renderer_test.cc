// The renderer runtime through the test application: value classification,
// evaluation, prompt, documents and frames, and text on the channel.
#include <cmath>

#include "tests/cefsim/renderer_session.h"

namespace cefsim {
namespace {

constexpr char16_t kMain[] = u"main";
constexpr char16_t kUrl[] = u"https://app.test/";

// One value as the test application describes it (see test_app.h).
struct Described {
  std::u16string flags;
  int32_t int_value = 0;
  double uint_value = 0;
  double double_value = 0;
  std::u16string string_value;
  bool bool_value = false;
};

Described Read(const WireValueList& list, size_t at) {
  Described d;
  if (list.size() < at + 6) {
    ADD_FAILURE() << "description cut short at " << at;
    return d;
  }
  d.flags = std::get<std::u16string>(list[at]);
  d.int_value = std::get<int32_t>(list[at + 1]);
  d.uint_value = std::get<double>(list[at + 2]);
  d.double_value = std::get<double>(list[at + 3]);
  d.string_value = std::get<std::u16string>(list[at + 4]);
  d.bool_value = std::get<bool>(list[at + 5]);
  return d;
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(s_.StartWithBrowser());
  }
  void TearDown() override { EXPECT_EQ(s_.Exit(0), 0); }

  // Loads a main document and consumes its contextCreated report.
  void LoadMain(const std::u16string& script) {
    s_.Load(kMain, u"", kUrl, script);
    s_.ExpectFrameMessage(u"contextCreated");
  }
  // Eval in the main frame through the test application. An exception is
  // reported to the page as an uncaught one first, as |uncaught| says.
  WireValueList Eval(const std::u16string& code,
                     const std::u16string& uncaught = u"") {
    s_.Message(kMain, u"Eval", {code, std::u16string(u"https://app.test/e")});
    if (!uncaught.empty()) {
      const UncaughtErrorMsg e = s_.Expect<UncaughtErrorMsg>();
      EXPECT_EQ(e.frame, kMain);
      EXPECT_EQ(e.message, uncaught);
    }
    WireValueList args = s_.ExpectFrameMessage(u"evalResult").args;
    EXPECT_TRUE(s_.ExpectHandled(u"Eval").result);
    return args;
  }

  RendererSession s_;
};

TEST_F(RendererTest, ClassifiesValuesAsCefDoes) {
  struct Case {
    std::u16string expr;
    Described want;
  };
  const Case cases[] = {
      {u"7", {u"int,uint,double", 7, 7, 7}},
      {u"-1", {u"int,uint,double", -1, 4294967295.0, -1}},
      {u"2.5", {u"double", 0, 0, 2.5}},
      {u"3000000000",
       {u"int,uint,double", -1294967296, 3000000000.0, 3000000000.0}},
      {u"2147483648", {u"int,uint,double", INT32_MIN, 2147483648.0,
                       2147483648.0}},
      {u"0.1 + 0.2", {u"double", 0, 0, 0.1 + 0.2}},
      {u"-0", {u"double", 0, 0, -0.0}},
      // GetDoubleValue gives NaN; the probe's list stores 0 for it, as
      // base::Value does for a non-finite double.
      {u"NaN", {u"double", 0, 0, 0.0}},
      {u"''", {u"string"}},
      {u"'a\\0b'", {u"string", 0, 0, 0, std::u16string(u"a\0b", 3)}},
      // The probe's list keeps strings as UTF-8: the lone surrogate that
      // GetStringValue kept reaches the host as U+FFFD.
      {u"'\\uD800x'", {u"string", 0, 0, 0, u"\xFFFDx"}},
      {u"true", {u"bool", 0, 0, 0, u"", true}},
      {u"false", {u"bool"}},
      {u"new Boolean(true)", {u"object"}},
      {u"null", {u"null"}},
      {u"undefined", {u"undefined"}},
      {u"[]", {u"object,array"}},
      {u"({})", {u"object"}},
      {u"(function f() {})", {u"object,function"}},
      {u"Symbol('s')", {u""}},
      {u"10n", {u""}},
      {u"new Date(0)", {u"date"}},
  };
  std::u16string script = u"probe(";
  for (const auto& c : cases)
    script += c.expr + u", ";
  script += u"0)";
  LoadMain(script);
  const WireValueList got = s_.ExpectFrameMessage(u"probe").args;
  ASSERT_EQ(got.size(), 6 * (std::size(cases) + 1));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(Utf8(c.expr));
    const Described d = Read(got, 6 * i);
    EXPECT_EQ(Utf8(d.flags), Utf8(c.want.flags));
    EXPECT_EQ(d.int_value, c.want.int_value);
    EXPECT_EQ(d.uint_value, c.want.uint_value);
    if (std::isnan(c.want.double_value)) {
      EXPECT_TRUE(std::isnan(d.double_value));
    } else {
      EXPECT_EQ(d.double_value, c.want.double_value);
      EXPECT_EQ(std::signbit(d.double_value),
                std::signbit(c.want.double_value));
    }
    EXPECT_EQ(d.string_value, c.want.string_value);
    EXPECT_EQ(d.bool_value, c.want.bool_value);
  }
}

TEST_F(RendererTest, EvalResultsAndExceptions) {
  LoadMain(u"");
  struct Case {
    std::u16string code;
    bool ok;
    std::u16string flags_or_message;  // empty: no exception object
  };
  const Case cases[] = {
      {u"1 + 1", true, u"int,uint,double"},
      {u"var v = 'x'; v", true, u"string"},
      {u"throw new Error('boom')", false, u"Uncaught Error: boom"},
      {u"(1 + ))", false, u"Uncaught SyntaxError: Unexpected token ')'"},
      {u"", false, u""},
      // Functions made with CreateFunction, by the handler's outcome.
      {u"native('return', 5)", true, u"int,uint,double"},
      {u"native('throw', 'bad')", false, u"Uncaught Error: bad"},
      {u"native('false', 5)", true, u"undefined"},
      {u"native('none')", true, u"undefined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    // CEF's Eval catches verbosely: what it returns as the exception also
    // reaches the page's error reporting.
    const WireValueList r =
        Eval(c.code, c.ok ? std::u16string() : c.flags_or_message);
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(std::get<bool>(r[0]), c.ok);
    if (c.flags_or_message.empty()) {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(r[1]));
    } else {
      ASSERT_TRUE(std::holds_alternative<std::u16string>(r[1]));
      EXPECT_EQ(Utf8(std::get<std::u16string>(r[1])),
                Utf8(c.flags_or_message));
    }
  }
  // The value of a successful native call arrives intact.
  EXPECT_EQ(Read(Eval(u"native('return', 5)"), 1).int_value, 5);
}

TEST_F(RendererTest, PromptAnsweredCancelledAndOverridden) {
  LoadMain(
      u"probe(prompt('question', 'default'));"
      u"probe(prompt());"
      u"probe(prompt(undefined, 5));"
      u"prompt = function () { return 'page'; };"
      u"probe(prompt('x'));");
  PromptMsg p = s_.Expect<PromptMsg>();
  EXPECT_EQ(p.browser, 1);
  EXPECT_EQ(p.frame, kMain);
  EXPECT_EQ(p.message, u"question");
  EXPECT_EQ(p.default_text, u"default");
  s_.Send(PromptReplyMsg{true, u"answer\xD800"});
  // The answer as prompt returned it, seen through the probe's list.
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"answer\xFFFD");

  p = s_.Expect<PromptMsg>();
  EXPECT_EQ(p.message, u"");
  EXPECT_EQ(p.default_text, u"");
  s_.Send(PromptReplyMsg{false, u""});
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).flags, u"null");

  p = s_.Expect<PromptMsg>();
  EXPECT_EQ(p.message, u"");
  EXPECT_EQ(p.default_text, u"5");
  s_.Send(PromptReplyMsg{true, u""});
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).flags, u"string");

  // The page's own prompt: nothing reaches the host.
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"page");
  s_.Sync();
}

// A prompt's message reaches the browser cut to its first 10,240 UTF-16
// units (Blink's TruncateDialogMessage, which may split a surrogate pair);
// the default text goes whole. Both are read from the engine's strings in
// pieces: long ones, Latin-1 and beyond, lone surrogates and all, arrive
// unit for unit.
TEST_F(RendererTest, PromptMessageIsCutAndDefaultGoesWhole) {
  std::u16string latin;
  for (int i = 0; i < 66668; ++i)
    latin += u"x\u00e9\u00ff";
  std::u16string mixed;
  for (int i = 0; i < 3; ++i)
    mixed += u"\u00e9\xD800\u4e00z" + latin;
  const std::u16string pair_at_cut =
      std::u16string(10239, u'y') + u"\xD83D\xDE00" + u"tail";
  const struct {
    std::u16string script;
    std::u16string message;
    std::u16string default_text;
  } cases[] = {
      {u"prompt(a, b)", latin.substr(0, 10240), mixed},
      {u"prompt(b, a)", mixed.substr(0, 10240), latin},
      // The pair's high half is the last unit that goes.
      {u"prompt('y'.repeat(10239) + '\\uD83D\\uDE00tail', 'd')",
       pair_at_cut.substr(0, 10240), u"d"},
      {u"prompt('y'.repeat(10240))", std::u16string(10240, u'y'), u""},
      {u"prompt('y'.repeat(10239), undefined)", std::u16string(10239, u'y'),
       u""},
  };
  std::u16string script =
      u"var a = 'x\\u00e9\\u00ff'.repeat(66668);"
      u"var b = ('\\u00e9\\ud800\\u4e00z' + a).repeat(3);";
  for (const auto& c : cases)
    script += c.script + u";";
  LoadMain(script);
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.script));
    const PromptMsg p = s_.Expect<PromptMsg>();
    EXPECT_EQ(p.origin_url, kUrl);
    EXPECT_EQ(p.message.size(), c.message.size());
    EXPECT_TRUE(p.message == c.message);
    EXPECT_EQ(p.default_text.size(), c.default_text.size());
    EXPECT_TRUE(p.default_text == c.default_text);
    s_.Send(PromptReplyMsg{false, u""});
  }
  s_.Sync();
}

// Eval opens a microtask scope: promise reactions that the script queued run
// before Eval returns, so before anything its caller does next. Entering a
// context opens one too, closed by the outermost Exit.
TEST_F(RendererTest, MicrotasksRunWhenTheOutermostScopeCloses) {
  LoadMain(u"");
  s_.Message(kMain, u"Eval",
             {std::u16string(u"Promise.resolve().then(() => probe('micro')); 1")});
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"micro");
  EXPECT_TRUE(std::get<bool>(s_.ExpectFrameMessage(u"evalResult").args[0]));
  s_.ExpectHandled(u"Eval");
  // A document's script runs between OnContextCreated's Enter and Exit.
  s_.Load(kMain, u"", kUrl,
          u"Promise.resolve().then(() => probe('after')); probe('first')");
  s_.ExpectFrameMessage(u"contextReleased");
  s_.ExpectFrameMessage(u"contextCreated");
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"first");
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"after");
}

// Line numbers count from Eval's start line; one below 1 counts as 1.
TEST_F(RendererTest, EvalStartLineBelowOneIsOne) {
  LoadMain(u"");
  const int32_t cases[][2] = {{1, 2}, {0, 2}, {-5, 2}, {10, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    s_.Message(kMain, u"Eval",
               {std::u16string(u"\nthrow new Error('x')"),
                std::u16string(u"https://app.test/e"), c[0]});
    EXPECT_EQ(s_.Expect<UncaughtErrorMsg>().message, u"Uncaught Error: x");
    const WireValueList r = s_.ExpectFrameMessage(u"evalResult").args;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(std::get<int32_t>(r[2]), c[1]);
    s_.ExpectHandled(u"Eval");
  }
}

// GetURL is the document's canonical URL.
TEST_F(RendererTest, FrameUrlIsCanonical) {
  LoadMain(u"");
  const std::u16string cases[][2] = {
      {u"HTTPS://App.Test", u"https://app.test/"},
      {u"http://app.test:80/a?b#c", u"http://app.test/a?b#c"},
      {u"https://user@App.test:8443?q", u"https://user@app.test:8443/?q"},
      {u"about:blank", u"about:blank"},
      {u"Data:text/html,X", u"data:text/html,X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c[0]));
    s_.Load(kMain, u"", c[0], u"");
    s_.ExpectFrameMessage(u"contextReleased");
    EXPECT_EQ(std::get<std::u16string>(
                  s_.ExpectFrameMessage(u"contextCreated").args[1]),
              c[1]);
  }
}

TEST_F(RendererTest, MessagesWaitInOrderWhileAPromptIsOpen) {
  LoadMain(u"");
  s_.Message(kMain, u"Eval", {std::u16string(u"prompt('in eval')")});
  EXPECT_EQ(s_.Expect<PromptMsg>().message, u"in eval");
  s_.Send(PingMsg{1});
  s_.Message(kMain, u"Echo", {int32_t{9}});
  s_.Send(PromptReplyMsg{true, u"done"});
  // Eval finishes first, then the queued messages in their order.
  const WireValueList r = s_.ExpectFrameMessage(u"evalResult").args;
  EXPECT_EQ(Read(r, 1).string_value, u"done");
  EXPECT_TRUE(s_.ExpectHandled(u"Eval").result);
  EXPECT_EQ(s_.Expect<PongMsg>().sequence, 1u);
  s_.ExpectFrameMessage(u"echo");
  s_.ExpectFrameMessage(u"echoSent");
  s_.ExpectHandled(u"Echo");
}

TEST_F(RendererTest, EachDocumentGetsAFreshContext) {
  LoadMain(u"var kept = 1; probe(typeof kept)");
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"number");
  s_.Load(kMain, u"", u"https://app.test/next",
          u"probe(typeof kept, typeof prompt, typeof probe)");
  const WireValueList released = s_.ExpectFrameMessage(u"contextReleased").args;
  EXPECT_EQ(std::get<std::u16string>(released[0]), kMain);
  // Valid, but where script is forbidden: Enter, Eval and GetGlobal fail.
  ASSERT_EQ(released.size(), 5u);
  EXPECT_TRUE(std::get<bool>(released[1]));
  EXPECT_FALSE(std::get<bool>(released[2]));
  EXPECT_FALSE(std::get<bool>(released[3]));
  EXPECT_FALSE(std::get<bool>(released[4]));
  const WireValueList created = s_.ExpectFrameMessage(u"contextCreated").args;
  EXPECT_EQ(std::get<std::u16string>(created[1]), u"https://app.test/next");
  EXPECT_TRUE(std::get<bool>(created[2]));   // IsMain
  EXPECT_FALSE(std::get<bool>(created[3]));  // main frame reachable
  EXPECT_TRUE(std::get<bool>(created[4]));   // entered during the callback
  EXPECT_TRUE(std::get<bool>(created[5]));   // prompt on the global
  EXPECT_TRUE(std::get<bool>(created[6]));   // a new GetV8Context each call
  EXPECT_TRUE(std::get<bool>(created[7]));   // ... all IsSame
  const WireValueList probe = s_.ExpectFrameMessage(u"probe").args;
  EXPECT_EQ(Read(probe, 0).string_value, u"undefined");
  EXPECT_EQ(Read(probe, 6).string_value, u"function");
  EXPECT_EQ(Read(probe, 12).string_value, u"function");
  // Microtasks run after the message that queued them.
  s_.Load(kMain, u"", kUrl,
          u"Promise.resolve().then(() => probe('later')); probe('now')");
  s_.ExpectFrameMessage(u"contextReleased");
  s_.ExpectFrameMessage(u"contextCreated");
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value, u"now");
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"later");
  // A document script that throws is reported.
  s_.Load(kMain, u"", kUrl, u"throw new Error('page')");
  s_.ExpectFrameMessage(u"contextReleased");
  s_.ExpectFrameMessage(u"contextCreated");
  const UncaughtErrorMsg e = s_.Expect<UncaughtErrorMsg>();
  EXPECT_EQ(e.frame, kMain);
  EXPECT_EQ(e.message, u"Uncaught Error: page");
}

TEST_F(RendererTest, ChildAndRemoteFrames) {
  LoadMain(u"");
  s_.Message(kMain, u"FrameInfo");
  const double main_id =
      std::get<double>(s_.ExpectFrameMessage(u"frameInfo").args[4]);
  s_.ExpectHandled(u"FrameInfo");
  s_.Load(u"child", kMain, u"https://other.test/", u"probe(1)");
  const WireValueList created = s_.ExpectFrameMessage(u"contextCreated").args;
  EXPECT_EQ(std::get<std::u16string>(created[0]), u"child");
  EXPECT_FALSE(std::get<bool>(created[2]));  // not main
  EXPECT_FALSE(std::get<bool>(created[3]));  // main frame is local
  EXPECT_EQ(s_.ExpectFrameMessage(u"probe").frame, u"child");

  // The main document moves to another process.
  s_.Load(kMain, u"", u"https://remote.test/", u"", true);
  s_.ExpectFrameMessage(u"contextReleased");
  // The local child still has its context; the main frame is out of reach,
  // counted by GetFrameCount but not listed.
  s_.Message(u"child", u"FrameInfo");
  const WireValueList info = s_.ExpectFrameMessage(u"frameInfo").args;
  EXPECT_FALSE(std::get<bool>(info[0]));
  EXPECT_EQ(std::get<std::u16string>(info[1]), u"https://other.test/");
  EXPECT_TRUE(std::get<bool>(info[2]));
  EXPECT_TRUE(std::get<bool>(info[3]));  // GetMainFrame is null
  EXPECT_EQ(std::get<int32_t>(info[5]), 2);
  EXPECT_EQ(std::get<std::u16string>(info[6]), u"child");
  EXPECT_EQ(std::get<int32_t>(info[7]), 1);
  EXPECT_TRUE(s_.ExpectHandled(u"FrameInfo").result);
  // A frame whose document lives elsewhere gets no messages in this
  // process: no callback runs, nothing is sent from it.
  s_.Message(kMain, u"FrameInfo");
  EXPECT_FALSE(s_.ExpectHandled(u"FrameInfo").result);
  s_.Message(kMain, u"Eval", {std::u16string(u"1")});
  EXPECT_FALSE(s_.ExpectHandled(u"Eval").result);
  // Back to local: a new frame in this process, with a new identifier, a
  // context again, and the main frame reachable.
  LoadMain(u"");
  s_.Message(kMain, u"FrameInfo");
  const WireValueList back = s_.ExpectFrameMessage(u"frameInfo").args;
  EXPECT_NE(std::get<double>(back[4]), main_id);
  EXPECT_EQ(std::get<std::u16string>(back[6]), u"main,child");
  s_.ExpectHandled(u"FrameInfo");
  s_.Message(u"child", u"FrameInfo");
  EXPECT_FALSE(std::get<bool>(s_.ExpectFrameMessage(u"frameInfo").args[3]));
  s_.ExpectHandled(u"FrameInfo");
}

// What the browser sends to a frame that is not yet bound in this renderer
// waits for it, in order; nothing is lost or answered meanwhile.
TEST_F(RendererTest, MessagesWaitForAFrameNotYetThere) {
  LoadMain(u"");
  s_.Message(u"late", u"FrameInfo");
  s_.Send(ProcessMessageMsg{2, kMain, u"FrameInfo", {}});
  s_.Message(u"late", u"Echo", {int32_t{3}});
  s_.Sync(1);
  s_.Load(u"late", kMain, u"https://late.test/", u"probe(0)");
  EXPECT_EQ(std::get<std::u16string>(
                s_.ExpectFrameMessage(u"contextCreated").args[0]),
            u"late");
  s_.ExpectFrameMessage(u"probe");
  EXPECT_EQ(std::get<std::u16string>(s_.ExpectFrameMessage(u"frameInfo").args[1]),
            u"https://late.test/");
  EXPECT_TRUE(s_.ExpectHandled(u"FrameInfo").result);
  s_.ExpectFrameMessage(u"echo");
  s_.ExpectFrameMessage(u"echoSent");
  EXPECT_TRUE(s_.ExpectHandled(u"Echo").result);
  // The second browser's message still waits.
  s_.Sync(2);
}

// A received message and its list are read-only, as CEF hands them over; a
// copy is the handler's to change.
TEST_F(RendererTest, ReceivedMessagesAreReadOnly) {
  LoadMain(u"");
  s_.Message(kMain, u"ReadOnly", {std::u16string(u"orig"), int32_t{5}});
  const WireValueList r = s_.ExpectFrameMessage(u"readOnly").args;
  ASSERT_EQ(r.size(), 9u);
  EXPECT_TRUE(std::get<bool>(r[0]));
  EXPECT_TRUE(std::get<bool>(r[1]));
  EXPECT_FALSE(std::get<bool>(r[2]));
  EXPECT_EQ(std::get<std::u16string>(r[3]), u"orig");
  EXPECT_FALSE(std::get<bool>(r[4]));
  EXPECT_EQ(std::get<int32_t>(r[5]), 2);
  EXPECT_FALSE(std::get<bool>(r[6]));
  EXPECT_FALSE(std::get<bool>(r[7]));
  EXPECT_TRUE(std::get<bool>(r[8]));
  s_.ExpectHandled(u"ReadOnly");
}

// Lists keep strings as UTF-8, in messages from the host and to it alike.
TEST_F(RendererTest, TextCrossesTheChannelAsListsKeepIt) {
  LoadMain(u"");
  const WireValueList args = {
      std::u16string(u"a\0b", 3),
      std::u16string(u"\xD800"),
      std::u16string(u"\xDFFF\xD800"),
      std::u16string(u"\xD83D\xDE00 \u00e9"),
      std::u16string(),
      int32_t{-2147483647 - 1},
      -0.0,
      true,
      std::monostate{},
  };
  s_.Message(kMain, u"Echo", args);
  const FrameMessageMsg echo = s_.ExpectFrameMessage(u"echo");
  EXPECT_EQ(echo.frame, kMain);
  ASSERT_EQ(echo.args.size(), args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(echo.args[i].index(), args[i].index());
  }
  EXPECT_EQ(echo.args[0], args[0]);
  EXPECT_EQ(echo.args[1], WireValue(std::u16string(u"\xFFFD")));
  EXPECT_EQ(echo.args[2], WireValue(std::u16string(u"\xFFFD\xFFFD")));
  EXPECT_EQ(echo.args[3], args[3]);
  EXPECT_EQ(echo.args[5], args[5]);
  EXPECT_TRUE(std::signbit(std::get<double>(echo.args[6])));
  // A sent message is used up.
  EXPECT_FALSE(std::get<bool>(s_.ExpectFrameMessage(u"echoSent").args[0]));
  EXPECT_TRUE(s_.ExpectHandled(u"Echo").result);
  // Script strings too: U+0000 and pairs kept, a lone surrogate replaced.
  s_.Load(kMain, u"", kUrl, u"probe('\\0\\uDC00\\uD83D\\uDE00')");
  s_.ExpectFrameMessage(u"contextReleased");
  s_.ExpectFrameMessage(u"contextCreated");
  EXPECT_EQ(Read(s_.ExpectFrameMessage(u"probe").args, 0).string_value,
            std::u16string(u"\0\xFFFD\xD83D\xDE00", 4));
}

// OnContextCreated runs entered, in a microtask scope of its own: what it
// queues runs before the document's first script.
TEST(RendererContextTest, CallbackMicrotasksRunBeforeTheDocument) {
  RendererSession s;
  ASSERT_NO_FATAL_FAILURE(s.Start(
      CEFSIM_TESTAPP,
      {"--type=renderer",
       "--testapp-on-created=Promise.resolve().then(() => probe('queued'))"}));
  s.Expect<StartedMsg>();
  s.Send(CreateBrowserMsg{1});
  s.Load(kMain, u"", kUrl, u"probe('script')");
  s.ExpectFrameMessage(u"contextCreated");
  EXPECT_EQ(Read(s.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"queued");
  EXPECT_EQ(Read(s.ExpectFrameMessage(u"probe").args, 0).string_value,
            u"script");
  EXPECT_EQ(s.Exit(0), 0);
}

// Mojo's CHECK_LT(size, 128 MiB) in the sending renderer: a process message
// or a prompt whose Chromium size reaches the limit aborts the renderer at
// the send; one just under it goes. Sizes: 256 + name + 24 an entry + the
// UTF-8 bytes rounded up to 8 ("bigprobe" makes 288); a prompt 256 + two
// bytes a unit of the origin URL (17 here), the cut message and the default.
// The strings are made once, in the page. Heavy (a quarter of a GiB a case
// on the channel).
TEST(RendererLimitTest, MessagesAtChromiumsLimitAbortTheRenderer) {
  const struct {
    const char* what;
    std::u16string script;
    bool dies;
    size_t default_units;  // of the prompt that goes, if it is one
  } cases[] = {
      {"message under", u"send('bigprobe', 'x'.repeat(134217432))", false},
      {"message rounded up to the limit",
       u"send('bigprobe', 'x'.repeat(134217433))", true},
      {"prompt under", u"prompt('', 'x'.repeat(67108718))", false, 67108718},
      {"prompt at", u"prompt('', 'x'.repeat(67108719))", true},
      // Only the cut message counts.
      {"long message cut", u"prompt('m'.repeat(1 << 20), 'x'.repeat(67098478))",
       false, 67098478},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RendererSession s;
    ASSERT_NO_FATAL_FAILURE(s.StartWithBrowser());
    s.Load(kMain, u"", kUrl, c.script);
    s.ExpectFrameMessage(u"contextCreated");
    if (c.dies) {
      EXPECT_EQ(s.process().WaitForExit(kWait), 128 + 6);  // SIGABRT
      continue;
    }
    if (c.default_units) {
      const PromptMsg p = s.Expect<PromptMsg>();
      EXPECT_EQ(p.default_text.size(), c.default_units);
      s.Send(PromptReplyMsg{false, u""});
    } else {
      const FrameMessageMsg m = s.ExpectFrameMessage(u"bigprobe");
      ASSERT_EQ(m.args.size(), 1u);
      EXPECT_EQ(std::get<std::u16string>(m.args[0]).size(), 134217432u);
    }
    EXPECT_EQ(s.Exit(0), 0);
  }
}

TEST(RendererChannelTest, ChannelClosedDuringPromptEndsWithOne) {
  RendererSession s;
  ASSERT_NO_FATAL_FAILURE(s.StartWithBrowser());
  s.Load(kMain, u"", kUrl, u"prompt('wait')");
  s.ExpectFrameMessage(u"contextCreated");
  s.Expect<PromptMsg>();
  s.process().CloseChannel();
  EXPECT_EQ(s.process().WaitForExit(kWait), 1);
}

}  // namespace
}  // namespace cefsim

namespace cefsim {
namespace {

// What every page finds besides the bridge: window, self, location,
// console, timers and queueMicrotask, on the renderer's loop.
class PageEnvironmentTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(s_.StartWithBrowser()); }
  void TearDown() override { EXPECT_EQ(s_.Exit(0), 0); }
  void Load(const std::u16string& url, const std::u16string& script) {
    s_.Load(u"main", u"", url, script);
    s_.ExpectFrameMessage(u"contextCreated");
  }
  // The strings or bools of one probe(...) call, in order.
  std::vector<Described> Probe() {
    const WireValueList args = s_.ExpectFrameMessage(u"probe").args;
    std::vector<Described> out;
    for (size_t i = 0; i + 6 <= args.size(); i += 6)
      out.push_back(Read(args, i));
    return out;
  }
  RendererSession s_;
};

TEST_F(PageEnvironmentTest, WindowSelfAndLocation) {
  Load(u"HTTPS://App.test:8443/a/b?q=1#frag",
       u"probe(window === this, self === window, typeof document,"
       u" location.href, location.origin, location.protocol, location.host,"
       u" location.hostname, location.port, location.pathname,"
       u" location.search, location.hash, String(location),"
       u" window.executeInPelk === undefined)");
  const std::vector<Described> p = Probe();
  ASSERT_EQ(p.size(), 14u);
  EXPECT_TRUE(p[0].bool_value);
  EXPECT_TRUE(p[1].bool_value);
  EXPECT_EQ(p[2].string_value, u"undefined");  // no DOM
  const std::u16string want[] = {
      u"https://app.test:8443/a/b?q=1#frag", u"https://app.test:8443",
      u"https:", u"app.test:8443", u"app.test", u"8443", u"/a/b", u"?q=1",
      u"#frag", u"https://app.test:8443/a/b?q=1#frag"};
  for (size_t i = 0; i < std::size(want); ++i)
    EXPECT_EQ(p[3 + i].string_value, want[i]) << i;
  EXPECT_TRUE(p[13].bool_value);  // the test application has no bridge
}

TEST_F(PageEnvironmentTest, ConsoleOutputGoesToTheHost) {
  Load(kUrl, u"console.log('a', 1, null); console.warn(); console.error('e')");
  const std::pair<std::u16string, std::u16string> want[] = {
      {u"log", u"a 1 null"}, {u"warn", u""}, {u"error", u"e"}};
  for (const auto& [level, text] : want) {
    const ConsoleMsg m = s_.Expect<ConsoleMsg>();
    EXPECT_EQ(m.frame, u"main");
    EXPECT_EQ(m.level, level);
    EXPECT_EQ(m.text, text);
  }
}

TEST_F(PageEnvironmentTest, TimersAndMicrotasksRunOnTheLoop) {
  Load(kUrl,
       u"var n = 0;"
       u"setTimeout(function (x, y) { probe('late', x, y); }, 200, 7, 'z');"
       u"var i = setInterval(function () {"
       u"  probe('tick'); if (++n == 2) clearInterval(i); }, 5);"
       u"clearTimeout(setTimeout(function () { probe('never'); }, 5));"
       u"queueMicrotask(function () { probe('micro'); });"
       u"setTimeout(function () { throw new Error('in a timer'); }, 0);"
       u"probe('sync');");
  EXPECT_EQ(Probe()[0].string_value, u"sync");
  EXPECT_EQ(Probe()[0].string_value, u"micro");
  // The 0 ms timer and the two ticks, in due order, then the late one.
  EXPECT_EQ(s_.Expect<UncaughtErrorMsg>().message,
            u"Uncaught Error: in a timer");
  EXPECT_EQ(Probe()[0].string_value, u"tick");
  EXPECT_EQ(Probe()[0].string_value, u"tick");
  const std::vector<Described> late = Probe();
  ASSERT_EQ(late.size(), 3u);
  EXPECT_EQ(late[0].string_value, u"late");
  EXPECT_EQ(late[1].int_value, 7);
  EXPECT_EQ(late[2].string_value, u"z");
  s_.Sync();
}

TEST_F(PageEnvironmentTest, TimersOfAReplacedDocumentDoNotRun) {
  Load(kUrl, u"setTimeout(function () { probe('old'); }, 30)");
  s_.Load(u"main", u"", kUrl, u"setTimeout(function () { probe('new'); }, 60)");
  s_.ExpectFrameMessage(u"contextReleased");
  s_.ExpectFrameMessage(u"contextCreated");
  EXPECT_EQ(Probe()[0].string_value, u"new");
  s_.Sync();
}

}  // namespace
}  // namespace cefsim
