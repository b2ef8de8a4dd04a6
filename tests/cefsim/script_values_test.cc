// CefV8Value's object, array, date and promise calls, through the test
// application in a real renderer: what each gives, when promise reactions
// run, and what a call outside every context does.
#include <string>

#include "tests/cefsim/renderer_session.h"

namespace cefsim {
namespace {

constexpr char16_t kMain[] = u"main";
constexpr char16_t kUrl[] = u"https://app.test/";

// show(r): an outcome of cefapi (result, HasException, message) as
// "result|flag|message".
constexpr char16_t kPrelude[] =
    u"function show(r) { return r.map(function (x) {"
    u"  return typeof x === 'string' ? x : String(x); }).join('|'); }";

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
    s_.Load(kMain, u"", kUrl, kPrelude);
    s_.ExpectFrameMessage(u"contextCreated");
  }
  void TearDown() override { EXPECT_EQ(s_.Exit(0), 0); }

  // String(code)'s value through Eval; what the page saw as uncaught first.
  std::u16string EvalText(const std::u16string& code,
                          const std::u16string& uncaught) {
    s_.Message(kMain, u"Eval", {u"String((function () {" + code + u"})())"});
    if (!uncaught.empty()) {
      EXPECT_EQ(Utf8(s_.Expect<UncaughtErrorMsg>().message), Utf8(uncaught));
    }
    const WireValueList r = s_.ExpectFrameMessage(u"evalResult").args;
    s_.ExpectHandled(u"Eval");
    if (r.size() < 6 || !std::get<bool>(r[0])) {
      ADD_FAILURE() << "Eval failed: "
                    << (r.size() > 1 && std::holds_alternative<std::u16string>(r[1])
                            ? Utf8(std::get<std::u16string>(r[1]))
                            : std::string());
      return u"";
    }
    return std::get<std::u16string>(r[5]);
  }

  RendererSession s_;
};

TEST_F(ScriptValuesTest, CallsOnObjectsAndArrays) {
  struct Case {
    std::u16string code;  // a function body that returns the text
    std::u16string want;
    std::u16string uncaught = u"";  // what the page's error reporting saw
  };
  const Case cases[] = {
      // GetKeys lists what for-in visits: own and inherited enumerable
      // string keys, indices first and ascending, then insertion order;
      // a shadowing non-enumerable own key hides the inherited one.
      {u"var o = Object.create({inh: 1, own: 9}); o.b = 1; o[2] = 0;"
       u"o.a = 1; o[1] = 0; o.own = 2; o[Symbol('s')] = 1;"
       u"Object.defineProperty(o, 'hidden', {value: 1, enumerable: false});"
       u"return cefapi('keys', o).join();",
       u"1,2,b,a,own,inh"},
      {u"var o = Object.create({x: 1});"
       u"Object.defineProperty(o, 'x', {value: 2, enumerable: false});"
       u"return '[' + cefapi('keys', o).join() + ']';",
       u"[]"},
      {u"var a = ['p', 'q']; a.extra = 1; return cefapi('keys', a).join();",
       u"0,1,extra"},
      {u"return cefapi('keys', 'text');", u"null"},  // not an object
      // A cycle is the caller's to follow: the calls never recurse.
      {u"var o = {}; o.self = o;"
       u"return cefapi('keys', o).join() + ' ' + (cefapi('get', o, 'self')[0] === o);",
       u"self true"},
      // Index access.
      {u"return show(cefapi('get', ['x', 'y'], 1));", u"y|false|"},
      {u"return show(cefapi('get', ['x'], 4));", u"undefined|false|"},
      {u"return show(cefapi('get', ['x'], -1));", u"<null>|false|"},
      {u"var a = []; return show(cefapi('set', a, 2, 'z')) + ' ' + a.length +"
       u" ' ' + a[2];",
       u"true|false| 3 z"},
      {u"return [cefapi('has', [0], 0), cefapi('has', [0], 1),"
       u" cefapi('has', [0], -1), cefapi('has', {k: 1}, 'k')].join();",
       u"true,false,false,true"},
      {u"var a = [1, 2]; return show(cefapi('del', a, 0)) + ' ' + (0 in a) +"
       u" ' ' + a.length;",
       u"true|false| false 2"},
      {u"return show(cefapi('del', Object.freeze([1]), 0));", u"false|false|"},
      {u"return [cefapi('len', [1, 2, 3]), cefapi('len', {length: 5}),"
       u" cefapi('len', cefapi('array', 4))].join();",
       u"3,0,4"},
      // A getter or setter that throws: no value, the exception kept on the
      // value, and seen by the page's error reporting as CEF's verbose catch
      // lets it.
      {u"return show(cefapi('get', {get x() { throw new Error('g'); }}, 'x'));",
       u"<null>|true|Uncaught Error: g", u"Uncaught Error: g"},
      {u"return show(cefapi('set', {set x(v) { throw new Error('s'); }}, 'x', 1));",
       u"false|true|Uncaught Error: s", u"Uncaught Error: s"},
      // ExecuteFunction: the receiver defaults to the global object.
      {u"return show(cefapi('call', function (a, b) { return this.k + a + b; },"
       u" {k: 'k'}, 1, 2));",
       u"k12|false|"},
      {u"window.gv = 'G';"
       u"return show(cefapi('call', function () { return this.gv; }));",
       u"G|false|"},
      {u"return show(cefapi('call', function () { throw new TypeError('t'); }));",
       u"<null>|true|Uncaught TypeError: t", u"Uncaught TypeError: t"},
      // A receiver that is no object is refused.
      {u"return show(cefapi('call', function () { return 1; }, 5));",
       u"<null>|false|"},
      // With SetRethrowExceptions the exception goes on into the caller's
      // script instead of being reported.
      {u"try { cefapi('callRethrow', function () { throw new Error('r'); });"
       u" return 'not thrown'; } catch (e) { return e.message; }",
       u"r"},
      // Made by the API.
      {u"var a = cefapi('array', 3); return Array.isArray(a) + ' ' + a.length;",
       u"true 3"},
      {u"var o = cefapi('object'); return (typeof o) + ' ' +"
       u" (Object.getPrototypeOf(o) === Object.prototype) + ' ' + cefapi('flags', o);",
       u"object true object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    EXPECT_EQ(Utf8(EvalText(c.code, c.uncaught)), Utf8(c.want));
  }
}

TEST_F(ScriptValuesTest, DatesAndPromisesAsValues) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      // A Date is its own class, read as its time; passed back, a new Date.
      {u"return cefapi('flags', new Date(0));", u"date"},
      {u"return cefapi('dateMs', new Date(1500));", u"1500"},
      {u"return cefapi('dateMs', new Date(NaN));", u"0"},
      {u"return cefapi('dateMs', 5);", u"-11644473600000"},
      {u"var d = cefapi('date', 86400000);"
       u"return (d instanceof Date) + ' ' + d.getTime();",
       u"true 86400000"},
      {u"var d = new Date(5);"
       u"var r = cefapi('call', function (x) { return (x !== d) + ' ' +"
       u" x.getTime(); }, undefined, d); return r[0];",
       u"true 5"},
      // IsPromise: true for promises only, not for thenables.
      {u"return cefapi('flags', Promise.resolve(1));", u"object,promise"},
      {u"return cefapi('flags', {then: function () {}});", u"object"},
      {u"var p = cefapi('promise');"
       u"return cefapi('flags', p) + ' ' + (p instanceof Promise);",
       u"object,promise true"},
      // Settling from outside: once; never synchronously running reactions;
      // only promises.
      {u"var p = cefapi('promise'); var ran = false;"
       u"p.then(function () { ran = true; });"
       u"return [cefapi('resolve', p, 1), cefapi('resolve', p, 2), ran].join();",
       u"true,true,false"},
      {u"return cefapi('resolve', {}, 1) + ',' + cefapi('reject', {}, 'x');",
       u"false,false"},
  };
  for (const auto& [code, want] : cases) {
    SCOPED_TRACE(Utf8(code));
    EXPECT_EQ(Utf8(EvalText(code, u"")), Utf8(want));
  }
}

// A value awaited as a host awaits one: then called from outside script
// with two CreateFunction handlers inside Enter/Exit. Reactions that are due
// run at the outermost Exit, never before; others when their promise settles
// later, on a timer.
TEST_F(ScriptValuesTest, AwaitedThroughThenHandlers) {
  enum When { kAtExit, kLater };
  struct Case {
    std::u16string code;
    bool is_promise;
    When when;
    std::u16string handler;  // "fulfilled" or "rejected"
    std::u16string flags;
    std::u16string text;  // a string's text or an object's message
    int number = 0;
  };
  const Case cases[] = {
      {u"Promise.resolve(5)", true, kAtExit, u"fulfilled", u"int,uint,double",
       u"", 5},
      {u"Promise.reject(new Error('no'))", true, kAtExit, u"rejected",
       u"object", u"no"},
      {u"Promise.reject('s')", true, kAtExit, u"rejected", u"string", u"s"},
      {u"new Promise(function (r) { setTimeout(function () { r('late'); }, 20); })",
       true, kLater, u"fulfilled", u"string", u"late"},
      // Thenable adoption takes a job of its own, still within the same
      // checkpoint.
      {u"Promise.resolve({then: function (res) { res('adopted'); }})", true,
       kAtExit, u"fulfilled", u"string", u"adopted"},
      {u"new Promise(function (r) { r({then: function (res, rej) {"
       u" rej(new Error('thenable')); }}); })",
       true, kAtExit, u"rejected", u"object", u"thenable"},
      // A promise from CreatePromise, settled by ResolvePromise /
      // RejectPromise; RejectPromise's reason is an Error with the message.
      {u"var p = cefapi('promise');"
       u"setTimeout(function () { cefapi('resolve', p, 'native'); }, 10); p",
       true, kLater, u"fulfilled", u"string", u"native"},
      {u"var p = cefapi('promise'); cefapi('reject', p, 'bad'); p", true,
       kAtExit, u"rejected", u"object", u"bad"},
      {u"var p = cefapi('promise'); cefapi('reject', p, 'bad');"
       u"p.catch(function (e) { return (e instanceof Error) + ' ' + e.message; })",
       true, kAtExit, u"fulfilled", u"string", u"true bad"},
      // Chains, combinators, a throwing reaction.
      {u"Promise.resolve(1).then(function (v) { return v + 1; })"
       u".finally(function () { return 'ignored'; })",
       true, kAtExit, u"fulfilled", u"int,uint,double", u"", 2},
      {u"Promise.resolve(1).finally(function () { throw new Error('fin'); })",
       true, kAtExit, u"rejected", u"object", u"fin"},
      {u"Promise.all([1, Promise.resolve(2), new Promise(function (r) {"
       u" setTimeout(function () { r(3); }, 5); })]).then(function (v) {"
       u" return v.join(); })",
       true, kLater, u"fulfilled", u"string", u"1,2,3"},
      {u"Promise.all([Promise.reject(new Error('first')), new Promise("
       u"function () {})])",
       true, kAtExit, u"rejected", u"object", u"first"},
      {u"Promise.allSettled([Promise.reject(new Error('x')), 1]).then("
       u"function (r) { return r.map(function (e) { return e.status +"
       u" (e.value || e.reason.message); }).join(); })",
       true, kAtExit, u"fulfilled", u"string", u"rejectedx,fulfilled1"},
      {u"Promise.race([new Promise(function () {}), Promise.resolve('r')])",
       true, kAtExit, u"fulfilled", u"string", u"r"},
      {u"Promise.resolve().then(function () { throw new RangeError('in then'); })",
       true, kAtExit, u"rejected", u"object", u"in then"},
      // Not a promise: then is called directly, so the handler runs at
      // once, before Await reports.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    s_.Message(kMain, u"Await", {c.code});
    const WireValueList started = s_.ExpectFrameMessage(u"awaitStarted").args;
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(std::get<bool>(started[0]), c.is_promise);
    EXPECT_TRUE(std::get<bool>(started[1]));
    if (c.when == kLater) {
      s_.ExpectFrameMessage(u"exited");
      s_.ExpectHandled(u"Await");
    }
    const WireValueList settled = s_.ExpectFrameMessage(u"settled").args;
    ASSERT_EQ(settled.size(), 3u);
    EXPECT_EQ(std::get<std::u16string>(settled[0]), c.handler);
    EXPECT_EQ(Utf8(std::get<std::u16string>(settled[1])), Utf8(c.flags));
    if (std::holds_alternative<int32_t>(settled[2])) {
      EXPECT_EQ(std::get<int32_t>(settled[2]), c.number);
    } else {
      EXPECT_EQ(Utf8(std::get<std::u16string>(settled[2])), Utf8(c.text));
    }
    if (c.when == kAtExit) {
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
