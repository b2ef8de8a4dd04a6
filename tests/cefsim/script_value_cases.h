// The cases that the stand-in's script values are checked against, on
// each engine: V8 in tests/cefsim, Duktape under Wine in tests/windows,
// both through the test application's cefapi() and Await message.
#ifndef TESTS_CEFSIM_SCRIPT_VALUE_CASES_H_
#define TESTS_CEFSIM_SCRIPT_VALUE_CASES_H_

#include <string>

namespace script_value_cases {

// show(r): an outcome of cefapi (result, HasException, message) as
// "result|flag|message".
inline constexpr char kPrelude[] =
    "function show(r) { return r.map(function (x) {"
    "  return typeof x === 'string' ? x : String(x); }).join('|'); }";

// Eval's code for a case: the function body's value as a string.
inline std::string EvalCode(const char* body) {
  return std::string("String((function () {") + body + "})())";
}

struct TextCase {
  const char* code;  // a function body that returns the text
  const char* want;
  const char* uncaught = "";  // what the page's error reporting saw
};

inline const TextCase kObjectCases[] = {
    // GetKeys lists what for-in visits: own and inherited enumerable
    // string keys, indices first and ascending, then insertion order;
    // a shadowing non-enumerable own key hides the inherited one.
    {"var o = Object.create({inh: 1, own: 9}); o.b = 1; o[2] = 0;"
     "o.a = 1; o[1] = 0; o.own = 2; o[Symbol('s')] = 1;"
     "Object.defineProperty(o, 'hidden', {value: 1, enumerable: false});"
     "return cefapi('keys', o).join();",
     "1,2,b,a,own,inh"},
    {"var o = Object.create({x: 1});"
     "Object.defineProperty(o, 'x', {value: 2, enumerable: false});"
     "return '[' + cefapi('keys', o).join() + ']';",
     "[]"},
    {"var a = ['p', 'q']; a.extra = 1; return cefapi('keys', a).join();",
     "0,1,extra"},
    {"return cefapi('keys', 'text');", "null"},  // not an object
    // A cycle is the caller's to follow: the calls never recurse.
    {"var o = {}; o.self = o;"
     "return cefapi('keys', o).join() + ' ' + (cefapi('get', o, 'self')[0] === o);",
     "self true"},
    // Index access.
    {"return show(cefapi('get', ['x', 'y'], 1));", "y|false|"},
    {"return show(cefapi('get', ['x'], 4));", "undefined|false|"},
    {"return show(cefapi('get', ['x'], -1));", "<null>|false|"},
    {"var a = []; return show(cefapi('set', a, 2, 'z')) + ' ' + a.length +"
     " ' ' + a[2];",
     "true|false| 3 z"},
    {"return [cefapi('has', [0], 0), cefapi('has', [0], 1),"
     " cefapi('has', [0], -1), cefapi('has', {k: 1}, 'k')].join();",
     "true,false,false,true"},
    {"var a = [1, 2]; return show(cefapi('del', a, 0)) + ' ' + (0 in a) +"
     " ' ' + a.length;",
     "true|false| false 2"},
    {"return show(cefapi('del', Object.freeze([1]), 0));", "false|false|"},
    {"return [cefapi('len', [1, 2, 3]), cefapi('len', {length: 5}),"
     " cefapi('len', cefapi('array', 4))].join();",
     "3,0,4"},
    // A getter or setter that throws: no value, the exception kept on the
    // value, and seen by the page's error reporting as CEF's verbose catch
    // lets it.
    {"return show(cefapi('get', {get x() { throw new Error('g'); }}, 'x'));",
     "<null>|true|Uncaught Error: g", "Uncaught Error: g"},
    {"return show(cefapi('set', {set x(v) { throw new Error('s'); }}, 'x', 1));",
     "false|true|Uncaught Error: s", "Uncaught Error: s"},
    // ExecuteFunction: the receiver defaults to the global object.
    {"return show(cefapi('call', function (a, b) { return this.k + a + b; },"
     " {k: 'k'}, 1, 2));",
     "k12|false|"},
    {"window.gv = 'G';"
     "return show(cefapi('call', function () { return this.gv; }));",
     "G|false|"},
    {"return show(cefapi('call', function () { throw new TypeError('t'); }));",
     "<null>|true|Uncaught TypeError: t", "Uncaught TypeError: t"},
    // A receiver that is no object is refused.
    {"return show(cefapi('call', function () { return 1; }, 5));",
     "<null>|false|"},
    // With SetRethrowExceptions the exception goes on into the caller's
    // script instead of being reported.
    {"try { cefapi('callRethrow', function () { throw new Error('r'); });"
     " return 'not thrown'; } catch (e) { return e.message; }",
     "r"},
    // Made by the API.
    {"var a = cefapi('array', 3); return Array.isArray(a) + ' ' + a.length;",
     "true 3"},
    {"var o = cefapi('object'); return (typeof o) + ' ' +"
     " (Object.getPrototypeOf(o) === Object.prototype) + ' ' + cefapi('flags', o);",
     "object true object"},
};

inline const TextCase kDateAndPromiseCases[] = {
    // A Date is its own class, read as its time; passed back, a new Date.
    {"return cefapi('flags', new Date(0));", "date"},
    {"return cefapi('dateMs', new Date(1500));", "1500"},
    {"return cefapi('dateMs', new Date(NaN));", "0"},
    {"return cefapi('dateMs', 5);", "-11644473600000"},
    {"var d = cefapi('date', 86400000);"
     "return (d instanceof Date) + ' ' + d.getTime();",
     "true 86400000"},
    {"var d = new Date(5);"
     "var r = cefapi('call', function (x) { return (x !== d) + ' ' +"
     " x.getTime(); }, undefined, d); return r[0];",
     "true 5"},
    // Two Dates are the same value when their times are.
    {"var o = {}; return [cefapi('same', new Date(5), new Date(5)),"
     " cefapi('same', new Date(5), new Date(6)), cefapi('same', o, o),"
     " cefapi('same', {}, {})].join();",
     "true,false,true,false"},
    // IsPromise: true for promises only, not for thenables.
    {"return cefapi('flags', Promise.resolve(1));", "object,promise"},
    {"return cefapi('flags', {then: function () {}});", "object"},
    {"var p = cefapi('promise');"
     "return cefapi('flags', p) + ' ' + (p instanceof Promise);",
     "object,promise true"},
    // Settling from outside: once; never synchronously running reactions;
    // only promises.
    {"var p = cefapi('promise'); var ran = false;"
     "p.then(function () { ran = true; });"
     "return [cefapi('resolve', p, 1), cefapi('resolve', p, 2), ran].join();",
     "true,true,false"},
    {"return cefapi('resolve', {}, 1) + ',' + cefapi('reject', {}, 'x');",
     "false,false"},
};

// A value awaited as a host awaits one: then called from outside script
// with two CreateFunction handlers inside Enter/Exit.
struct AwaitCase {
  const char* code;
  bool is_promise;
  bool later;  // settles after Exit (on a timer), not at it
  const char* handler;  // "fulfilled" or "rejected"
  const char* flags;
  const char* text;  // a string's text or an object's message
  int number = 0;
};

inline const AwaitCase kAwaitCases[] = {
    {"Promise.resolve(5)", true, false, "fulfilled", "int,uint,double",
     "", 5},
    {"Promise.reject(new Error('no'))", true, false, "rejected",
     "object", "no"},
    {"Promise.reject('s')", true, false, "rejected", "string", "s"},
    {"new Promise(function (r) { setTimeout(function () { r('late'); }, 20); })",
     true, true, "fulfilled", "string", "late"},
    // Thenable adoption takes a job of its own, still within the same
    // checkpoint.
    {"Promise.resolve({then: function (res) { res('adopted'); }})", true,
     false, "fulfilled", "string", "adopted"},
    {"new Promise(function (r) { r({then: function (res, rej) {"
     " rej(new Error('thenable')); }}); })",
     true, false, "rejected", "object", "thenable"},
    // A promise from CreatePromise, settled by ResolvePromise /
    // RejectPromise; RejectPromise's reason is an Error with the message.
    {"var p = cefapi('promise');"
     "setTimeout(function () { cefapi('resolve', p, 'native'); }, 10); p",
     true, true, "fulfilled", "string", "native"},
    {"var p = cefapi('promise'); cefapi('reject', p, 'bad'); p", true,
     false, "rejected", "object", "bad"},
    {"var p = cefapi('promise'); cefapi('reject', p, 'bad');"
     "p.catch(function (e) { return (e instanceof Error) + ' ' + e.message; })",
     true, false, "fulfilled", "string", "true bad"},
    // Chains, combinators, a throwing reaction.
    {"Promise.resolve(1).then(function (v) { return v + 1; })"
     ".finally(function () { return 'ignored'; })",
     true, false, "fulfilled", "int,uint,double", "", 2},
    {"Promise.resolve(1).finally(function () { throw new Error('fin'); })",
     true, false, "rejected", "object", "fin"},
    {"Promise.all([1, Promise.resolve(2), new Promise(function (r) {"
     " setTimeout(function () { r(3); }, 5); })]).then(function (v) {"
     " return v.join(); })",
     true, true, "fulfilled", "string", "1,2,3"},
    {"Promise.all([Promise.reject(new Error('first')), new Promise("
     "function () {})])",
     true, false, "rejected", "object", "first"},
    {"Promise.allSettled([Promise.reject(new Error('x')), 1]).then("
     "function (r) { return r.map(function (e) { return e.status +"
     " (e.value || e.reason.message); }).join(); })",
     true, false, "fulfilled", "string", "rejectedx,fulfilled1"},
    {"Promise.race([new Promise(function () {}), Promise.resolve('r')])",
     true, false, "fulfilled", "string", "r"},
    {"Promise.resolve().then(function () { throw new RangeError('in then'); })",
     true, false, "rejected", "object", "in then"},
};

}  // namespace script_value_cases

#endif  // TESTS_CEFSIM_SCRIPT_VALUE_CASES_H_
