/*
 * Runs a document's script on a Duktape thread and maps the ids stored on native functions back to
 * the C++ objects behind them. Two tables hold the live contexts and function records;
 * invalidation erases a context's entries, so a stale id finds null and not a dangling pointer.
 * The activation stack in DuktapeRuntime tells which context is current and which is entered. Run
 * and EnterEngine pair an activation with a job queue scope, so that queued jobs wait until the
 * script is done.
 */
#include "cefsim/runtime/duktape/duktape_context_impl.h"

#include <unordered_map>

#include "cefsim/runtime/dialog_message.h"
#include "cefsim/runtime/context_handle.h"
#include "cefsim/runtime/duktape/duktape_job_queue.h"
#include "cefsim/runtime/duktape/duktape_promise.h"
#include "cefsim/runtime/duktape/duktape_runtime.h"
#include "cefsim/runtime/duktape/duktape_value_impl.h"

namespace cefsim {
namespace {

// Holds plain pointers, so being listed does not keep a context alive. The constructor adds the
// entry and InvalidateEngine erases it.
std::unordered_map<uint32_t, DuktapeContextImpl*>& LiveContexts() {
  static std::unordered_map<uint32_t, DuktapeContextImpl*> contexts;
  return contexts;
}

std::unordered_map<uint32_t, NativeFunction>& LiveFunctions() {
  static std::unordered_map<uint32_t, NativeFunction> functions;
  return functions;
}

// Line |line| (1-based) of |code|.
std::u16string LineOf(const std::u16string& code, int line) {
  // A line past the end of |code| gives an empty string; a number below 1 gives the first line, as
  // the loop does not run.
  size_t begin = 0;
  for (int i = 1; i < line; ++i) {
    begin = code.find(u'\n', begin);
    if (begin == std::u16string::npos)
      return std::u16string();
    ++begin;
  }
  size_t end = code.find(u'\n', begin);
  if (end == std::u16string::npos)
    end = code.size();
  // Drops the CR of a CRLF ending. The first test keeps an empty line from looking at the
  // character before its start.
  if (end > begin && code[end - 1] == u'\r')
    --end;
  return code.substr(begin, end - begin);
}

}  // namespace

uint32_t CurrentFunctionTag(duk_context* ctx, const char* key) {
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, key);
  const uint32_t id = duk_is_number(ctx, -1)
                          ? static_cast<uint32_t>(duk_get_number(ctx, -1))
                          : 0;
  // Takes off both the function and the property, which leaves the caller's stack as it was.
  duk_pop_2(ctx);
  return id;
}

void SetFunctionName(duk_context* ctx, const std::u16string& name) {
  duk_push_string(ctx, "name");
  PushText(ctx, name);
  // The function sits at -3 below the key and value, which this call pops. The force flag lets the
  // definition replace a property that is not configurable.
  duk_def_prop(ctx, -3,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE |
                   DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                   DUK_DEFPROP_SET_CONFIGURABLE);
}

DuktapeContextImpl::DuktapeContextImpl(ScriptHost* host,
                                       CefRefPtr<BrowserImpl> browser,
                                       CefRefPtr<FrameImpl> frame)
    : ScriptContext(host, browser, frame), id_(DuktapeRuntime::NextId()) {
  duk_context* work = DuktapeRuntime::WorkThread();
  // The record has to exist before PushGlobal below, which finds the global object through |id_|
  // and would push undefined without it.
  thread_ = CreateContextRecord(work, id_);
  LiveContexts()[id_] = this;
  DuktapePromise::Install(thread_, id_);
  PushGlobal(work);
  duk_push_c_function(work, &DuktapeContextImpl::Prompt, DUK_VARARGS);
  // The function carries the id, not a pointer: script may keep prompt longer than the context
  // lives, and RunPrompt then finds nothing under the id.
  duk_push_number(work, id_);
  duk_put_prop_string(work, -2, kContextIdKey);
  SetFunctionName(work, u"prompt");
  // An ordinary data property, so that a page may replace it.
  duk_put_prop_string(work, -2, "prompt");
  duk_pop(work);
}

DuktapeContextImpl::~DuktapeContextImpl() { Invalidate(); }

DuktapeContextImpl* DuktapeContextImpl::FromId(uint32_t id) {
  auto it = LiveContexts().find(id);
  return it == LiveContexts().end() ? nullptr : it->second;
}

NativeFunction* DuktapeContextImpl::FunctionFromId(uint32_t id) {
  auto it = LiveFunctions().find(id);
  // The pointer survives later AddFunction calls, because unordered_map does not move its
  // elements, but not the erasure in InvalidateEngine.
  return it == LiveFunctions().end() ? nullptr : &it->second;
}

DuktapeContextImpl* DuktapeContextImpl::WorkContext(
    DuktapeContextImpl* fallback) {
  const auto& activations = DuktapeRuntime::Activations();
  if (!activations.empty())
    return activations.back().context;
  return fallback && fallback->IsValid() ? fallback : nullptr;
}

uint32_t DuktapeContextImpl::AddFunction(const CefString& name,
                                         CefRefPtr<CefV8Handler> handler) {
  const uint32_t id = DuktapeRuntime::NextId();
  LiveFunctions()[id] = NativeFunction{name, handler, id_};
  // Remembered here so that InvalidateEngine can erase just this context's records from the shared
  // table.
  functions_.push_back(id);
  return id;
}

void DuktapeContextImpl::PushGlobal(duk_context* ctx) {
  // Pushes exactly one value in either case, so callers can pop one without a check.
  if (!PushContextRecord(ctx, id_)) {
    duk_push_undefined(ctx);
    return;
  }
  duk_get_prop_string(ctx, -1, "g");
  duk_remove(ctx, -2);
}

void DuktapeContextImpl::InvalidateEngine() {
  LiveContexts().erase(id_);
  // Functions that outlive their document find no record and do nothing.
  for (uint32_t function : functions_)
    LiveFunctions().erase(function);
  functions_.clear();
  if (DuktapeRuntime::HeapIfStarted()) {
    // Looks through the whole stack and not only at its top, since this thread may be waiting
    // below a call into another context.
    bool running = false;
    for (const auto& activation : DuktapeRuntime::Activations())
      running = running || activation.thread == thread_;
    // A thread in the middle of a call stays until the process ends.
    DropContextRecord(DuktapeRuntime::WorkThread(), id_, running);
  }
}

CefRefPtr<CefV8Value> DuktapeContextImpl::EngineGlobal() {
  duk_context* work = DuktapeRuntime::WorkThread();
  PushGlobal(work);
  CefRefPtr<CefV8Value> global = DuktapeValueImpl::Wrap(work, -1, this);
  duk_pop(work);
  return global;
}

void DuktapeContextImpl::EnterEngine() {
  // The null thread marks an activation made by Enter; ExitEngine relies on it to tell this one
  // from that of a running script.
  DuktapeRuntime::Activations().push_back({this, true, nullptr});
  DuktapeJobQueue::OpenScope();
}

bool DuktapeContextImpl::ExitEngine() {
  auto& activations = DuktapeRuntime::Activations();
  // Exit has to match the innermost activation, and it must be one that EnterEngine pushed: a
  // script run has a thread, and a prompt call is not entered. Otherwise nothing changes.
  if (activations.empty() || activations.back().context != this ||
      !activations.back().entered || activations.back().thread)
    return false;
  activations.pop_back();
  // Keeps this context alive through whatever the jobs do.
  CefRefPtr<DuktapeContextImpl> self(this);
  // The activation is already off the stack, so jobs that run here do not see this context as
  // still entered by the caller.
  DuktapeJobQueue::CloseScope();
  return true;
}

bool DuktapeContextImpl::Run(const std::u16string& code,
                             const std::u16string& url, int start_line,
                             CefRefPtr<CefV8Value>* result,
                             CefRefPtr<CefV8Exception>* exception) {
  if (DuktapeRuntime::IsSuspended(thread_)) {
    // Script of this document waits below script of another one: Duktape
    // cannot run more of it until that returns.
    duk_push_error_object(DuktapeRuntime::WorkThread(), DUK_ERR_ERROR,
                          "the context is busy below another one");
    if (exception) {
      *exception = new DuktapeExceptionImpl(DuktapeRuntime::WorkThread(),
                                            code, url, start_line);
    }
    // The error object only served to fill in |exception|; it comes off whether or not the caller
    // asked for one.
    duk_pop(DuktapeRuntime::WorkThread());
    return false;
  }
  // Closed after the activation: jobs run once the script has returned.
  CefRefPtr<DuktapeContextImpl> self(this);
  // |self| is declared before this scope and so destroyed after it, which keeps the context alive
  // while jobs run.
  MicrotaskScope microtasks;
  ActivationScope scope(this, true, thread_);
  const duk_idx_t top = duk_get_top(thread_);
  const std::string source = ToDuktapeBytes(code);
  PushText(thread_, url);
  // Compiles as global code, so the call below yields the program's completion value. Compiling
  // and calling each leave one value on top, the outcome or the error, so both kinds of failure
  // share one path.
  duk_int_t status = duk_pcompile_lstring_filename(thread_, 0, source.data(),
                                                   source.size());
  if (status == 0)
    status = duk_pcall(thread_, 0);
  if (status != 0) {
    if (exception) {
      *exception =
          new DuktapeExceptionImpl(thread_, code, url, start_line);
    }
    // Only now may the error go: the exception above was built from the stack's top.
    duk_set_top(thread_, top);
    return false;
  }
  if (result)
    *result = DuktapeValueImpl::Wrap(thread_, -1, this);
  duk_set_top(thread_, top);
  return true;
}

bool DuktapeContextImpl::EvalInEngine(Evaluation& eval) {
  return Run(eval.code.ToString16(), eval.url, eval.start_line, &eval.retval,
             &eval.exception);
}

duk_ret_t DuktapeContextImpl::Prompt(duk_context* ctx) {
  // Conversions that throw pass their error on to the page; nothing of ours
  // is on the C++ stack yet.
  const duk_idx_t count = duk_get_top(ctx);
  for (duk_idx_t i = 0; i < count && i < 2; ++i) {
    // An undefined argument is left alone, or it would turn into the text "undefined".
    if (!duk_is_undefined(ctx, i))
      duk_to_string(ctx, i);
  }
  return RunPrompt(ctx);
}

duk_ret_t DuktapeContextImpl::RunPrompt(duk_context* ctx) {
  DuktapeContextImpl* self = FromId(CurrentFunctionTag(ctx, kContextIdKey));
  // Once the context is invalidated, prompt gives null, the same as when the host has no answer.
  if (!self) {
    duk_push_null(ctx);
    return 1;
  }
  // Only the part of the message that the prompt can carry is converted
  // (Duktape's characters are UTF-16 units here, or more); the renderer
  // cuts it to the exact length.
  if (duk_get_top(ctx) > 0 && duk_is_string(ctx, 0))
    duk_substring(ctx, 0, 0, kDialogMessageMaxUnits);
  // An argument that was not passed stays an empty string.
  std::u16string text[2];
  for (duk_idx_t i = 0; i < 2; ++i) {
    if (i < duk_get_top(ctx))
      text[i] = GetText(ctx, i);
  }
  CefRefPtr<DuktapeContextImpl> keep(self);
  std::optional<std::u16string> answer;
  {
    // Marked as not entered: GetCurrentContext reports this context during the call, while
    // GetEnteredContext looks past it.
    ActivationScope scope(self, false, ctx);
    answer = self->AskHost(StringWireText(text[0]), StringWireText(text[1]));
  }
  if (answer)
    PushText(ctx, *answer);
  else
    duk_push_null(ctx);
  return 1;
}

DuktapeExceptionImpl::DuktapeExceptionImpl(duk_context* ctx,
                                           const std::u16string& code,
                                           const std::u16string& url,
                                           int start_line) {
  resource_name_ = url;
  // Works on a copy, because duk_safe_to_lstring replaces the value with its string in place and
  // the original is still needed for lineNumber.
  duk_dup(ctx, -1);
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(ctx, -1, &length);
  message_ = u"Uncaught " + FromDuktapeBytes(std::string_view(text, length));
  duk_pop(ctx);
  if (duk_is_object(ctx, -1)) {
    duk_dup(ctx, -1);
    // A thrown object may have a getter for this property, and that getter may throw in turn, so
    // the read goes through Protected.
    Protected(ctx, 1, 1, [](duk_context* c) -> duk_ret_t {
      duk_get_prop_string(c, -1, "lineNumber");
      return 1;
    });
    if (duk_is_number(ctx, -1)) {
      const int line = duk_get_int(ctx, -1);
      source_line_ = LineOf(code, line);
      // Lines count from the start line; one below 1 counts as 1.
      line_ = line + (start_line < 1 ? 1 : start_line) - 1;
    }
    duk_pop(ctx);
  }
}

}  // namespace cefsim

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  const auto& activations = cefsim::DuktapeRuntime::Activations();
  if (activations.empty())
    return nullptr;
  return cefsim::ContextHandle::New(activations.back().context);
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  const auto& activations = cefsim::DuktapeRuntime::Activations();
  // Goes from the innermost activation outwards and stops at the first entered one.
  for (auto it = activations.rbegin(); it != activations.rend(); ++it) {
    if (it->entered)
      return cefsim::ContextHandle::New(it->context);
  }
  return nullptr;
}

bool CefV8Context::InContext() {
  return !cefsim::DuktapeRuntime::Activations().empty();
}
