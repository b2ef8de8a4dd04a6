/*
 * Builds a document's script globals in one evaluation, then carries calls between that script and
 * the PageHost. Install evaluates the script text, calls the setup function it yields with two
 * native functions and the URL's parts, and keeps the function that comes back. Page script
 * reaches the host through Execute, which serves both natives. The host reaches page script
 * through FireTimer with nothing but a timer id, since callbacks and their arguments stay in the
 * script's own table. Invalidate cuts both directions by clearing the fields that each path tests
 * first.
 */
#include "cefsim/runtime/page_environment.h"

#include "cefsim/runtime/canonical_url.h"

namespace cefsim {
namespace {

// The page side, in ES5 so that both engines run it. Called once per
// context with the global object, the two natives and the URL's parts; it
// returns the function through which the renderer fires timers. A timer's or
// microtask's throw is reported as a document script's would be.
constexpr char16_t kPageScript[] = uR"JS((function (global, emit, schedule,
    href, protocol, host, hostname, port, pathname, search, hash, origin) {
  'use strict';
  function define(object, name, value, writable) {
    Object.defineProperty(object, name, {value: value, writable: writable,
                                         enumerable: true,
                                         configurable: writable});
  }
  function uncaught(e) { emit('uncaught', 'Uncaught ' + String(e)); }

  define(global, 'window', global, false);
  define(global, 'self', global, true);

  var location = {};
  var parts = {href: href, protocol: protocol, host: host, hostname: hostname,
               port: port, pathname: pathname, search: search, hash: hash,
               origin: origin};
  for (var key in parts) define(location, key, parts[key], false);
  Object.defineProperty(location, 'toString',
                        {value: function () { return href; }});
  define(global, 'location', location, false);

  var console = {};
  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
    define(console, level, function () {
      var texts = [];
      for (var i = 0; i < arguments.length; ++i) texts.push(String(arguments[i]));
      emit(level, texts.join(' '));
    }, true);
  });
  define(global, 'console', console, true);

  var timers = {};
  var next = 1;
  function add(callback, delay, args, repeat) {
    var fn = typeof callback === 'function' ? callback
                                            : Function(String(callback));
    var ms = Number(delay) || 0;
    if (ms < 0) ms = 0;
    var id = next++;
    timers[id] = {fn: fn, args: args, ms: ms, repeat: repeat};
    schedule(id, ms);
    return id;
  }
  function clear(id) { delete timers[id]; }
  define(global, 'setTimeout', function (callback, delay) {
    return add(callback, delay, Array.prototype.slice.call(arguments, 2), false);
  }, true);
  define(global, 'setInterval', function (callback, delay) {
    return add(callback, delay, Array.prototype.slice.call(arguments, 2), true);
  }, true);
  define(global, 'clearTimeout', clear, true);
  define(global, 'clearInterval', clear, true);
  // A microtask is a reaction of a settled promise, through the engine's
  // own Promise (Duktape's comes from the stand-in), taken before the page
  // can change it.
  var settled = Promise.resolve();
  var then = Promise.prototype.then;
  define(global, 'queueMicrotask', function (callback) {
    if (typeof callback !== 'function')
      throw new TypeError('queueMicrotask: the callback is not a function');
    then.call(settled, function () {
      try { callback(); } catch (e) { uncaught(e); }
    });
  }, true);

  return function (id) {
    var timer = timers[id];
    if (!timer) return;
    if (timer.repeat) schedule(id, timer.ms); else delete timers[id];
    try { timer.fn.apply(global, timer.args); } catch (e) { uncaught(e); }
  };
}))JS";

// Each name is used twice: Install gives it to CreateFunction, and Execute compares against it to
// tell which native was called.
constexpr char kEmit[] = "emit";
constexpr char kSchedule[] = "schedule";

}  // namespace

PageEnvironment::PageEnvironment(CefRefPtr<CefV8Context> context,
                                 int32_t browser,
                                 const std::u16string& frame,
                                 PageHost* host)
    : context_(context), browser_(browser), frame_(frame), host_(host) {}

CefRefPtr<PageEnvironment> PageEnvironment::Install(
    CefRefPtr<CefV8Context> context,
    int32_t browser,
    const std::u16string& frame,
    const std::u16string& url,
    PageHost* host) {
  // Created before the script runs, because it is the handler behind both native functions passed
  // to the setup.
  CefRefPtr<PageEnvironment> page =
      new PageEnvironment(context, browser, frame, host);
  CefRefPtr<CefV8Value> setup;
  CefRefPtr<CefV8Exception> exception;
  // The script text is a parenthesized function expression, so this yields the setup function
  // without running its body.
  if (!context->Eval(kPageScript, "cefsim:page-environment", 1, setup,
                     exception) ||
      !setup || !setup->IsFunction())
    return nullptr;
  const UrlParts parts = ParseUrl(url);
  // Arguments bind by position: global, emit, schedule, then the nine URL parts from href to
  // origin. The order must match the script's parameter list, or location would show wrong parts
  // without any error.
  CefV8ValueList args = {
      context->GetGlobal(),
      CefV8Value::CreateFunction(kEmit, page),
      CefV8Value::CreateFunction(kSchedule, page),
  };
  for (const std::u16string* part :
       {&parts.href, &parts.protocol, &parts.host, &parts.hostname, &parts.port,
        &parts.pathname, &parts.search, &parts.hash, &parts.origin})
    args.push_back(CefV8Value::CreateString(*part));
  // Runs the setup body once. The function it returns closes over the timer table, so it is the
  // one way to fire a timer from here.
  page->fire_ = setup->ExecuteFunction(nullptr, args);
  if (!page->fire_ || !page->fire_->IsFunction())
    return nullptr;
  return page;
}

void PageEnvironment::FireTimer(int id) {
  // A timer that comes due after Invalidate stops here, its fields being null. Enter is tested
  // last because once it succeeds, the Exit below has to follow.
  if (!context_ || !fire_ || !context_->IsValid() || !context_->Enter())
    return;
  // Keeps everything alive through whatever the callback does, the
  // document's own replacement included.
  CefRefPtr<PageEnvironment> self(this);
  CefRefPtr<CefV8Value> fire = fire_;
  CefRefPtr<CefV8Context> context = context_;
  // An id that clearTimeout has removed still arrives here; the script finds no entry for it and
  // returns. For an interval, the script schedules the same id again before it runs the callback.
  fire->ExecuteFunction(nullptr, {CefV8Value::CreateInt(id)});
  // Goes through the local copy, since the callback may have led to Invalidate, which sets
  // context_ to null.
  context->Exit();
}

// host_ is a plain pointer, so clearing it is what keeps a native function that script still holds
// from calling the host: Execute then returns false.
void PageEnvironment::Invalidate() {
  fire_ = nullptr;
  context_ = nullptr;
  host_ = nullptr;
}

bool PageEnvironment::Execute(const CefString& name,
                              CefRefPtr<CefV8Value> object,
                              const CefV8ValueList& arguments,
                              CefRefPtr<CefV8Value>& retval,
                              CefString& exception) {
  // Both natives take two arguments, so one test covers the reads of arguments[0] and arguments[1]
  // in either branch.
  if (!host_ || arguments.size() < 2)
    return false;
  if (name == CefString(kEmit)) {
    const std::u16string level = arguments[0]->GetStringValue().ToString16();
    const std::u16string text = arguments[1]->GetStringValue().ToString16();
    // Errors share the emit native with console output, told apart by this level, which no console
    // method uses. By contrast, console.warn('a', 1) arrives as level "warn" with the text "a 1".
    if (level == u"uncaught")
      host_->UncaughtError(this, text);
    else
      host_->ConsoleOutput(this, level, text);
    return true;
  }
  if (name == CefString(kSchedule)) {
    // The script has already made the delay a number of at least 0: setTimeout(f, -5) and
    // setTimeout(f) both arrive as 0.
    host_->ScheduleTimer(this, arguments[0]->GetIntValue(),
                         arguments[1]->GetDoubleValue());
    return true;
  }
  return false;
}

}  // namespace cefsim
