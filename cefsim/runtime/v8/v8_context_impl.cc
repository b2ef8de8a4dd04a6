/*
 * Ties one V8 context to the object that stands for a document's script context, and runs scripts
 * in it. The constructor stores the object in an embedder slot of the V8 context, FromV8 finds it
 * there again, and InvalidateEngine clears the slot before it lets the context go. Entering,
 * exiting and running share a stack of entered contexts and a depth of microtask scopes, so queued
 * microtasks wait for the outermost scope to close. Scripts reach the host through the prompt
 * function put on the global object; errors come back as V8ExceptionImpl, which copies V8's
 * message into plain fields.
 */
#include "cefsim/runtime/v8/v8_context_impl.h"

#include "cefsim/runtime/context_handle.h"
#include "cefsim/runtime/v8/v8_runtime.h"
#include "cefsim/runtime/v8/v8_value_impl.h"

namespace cefsim {
namespace {

// Embedder data slot of a context that holds its V8ContextImpl. Low slots
// are left to V8 itself.
constexpr int kImplSlot = 2;

// Contexts entered through CefV8Context::Enter, innermost last.
std::vector<V8ContextImpl*>& EnteredStack() {
  // The entries are plain pointers and hold no reference to their contexts.
  static std::vector<V8ContextImpl*> stack;
  return stack;
}

// Open microtask scopes, as in CEF's renderer.
int g_microtask_depth = 0;

// Gives an empty string when there is no value or its conversion throws. An undefined value is
// still converted and reads as "undefined".
std::u16string ToU16(v8::Isolate* isolate, v8::Local<v8::Context> context,
                     v8::MaybeLocal<v8::Value> value) {
  v8::Local<v8::Value> v;
  v8::Local<v8::String> s;
  if (!value.ToLocal(&v) || !v->ToString(context).ToLocal(&s))
    return std::u16string();
  return FromV8String(isolate, s);
}

}  // namespace

void V8ContextImpl::OpenMicrotaskScope() { ++g_microtask_depth; }

// Must be paired with one OpenMicrotaskScope. The depth is already 0 when the microtasks run, so a
// scope that one of them opens counts as outermost again.
void V8ContextImpl::CloseMicrotaskScope(v8::Isolate* isolate) {
  if (--g_microtask_depth == 0)
    isolate->PerformMicrotaskCheckpoint();
}

V8ContextImpl::V8ContextImpl(v8::Isolate* isolate, ScriptHost* host,
                             CefRefPtr<BrowserImpl> browser,
                             CefRefPtr<FrameImpl> frame)
    : ScriptContext(host, browser, frame), isolate_(isolate) {
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = v8::Context::New(isolate);
  // The slot takes no reference, so it has to be cleared before this object goes. V8 wants an
  // aligned pointer here, with its lowest bit 0, which the object's own alignment provides.
  context->SetAlignedPointerInEmbedderData(kImplSlot, this);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Function> prompt =
      v8::Function::New(context, &V8ContextImpl::Prompt,
                        v8::External::New(isolate, this))
          .ToLocalChecked();
  prompt->SetName(ToV8String(isolate, u"prompt"));
  // An ordinary data property, so that a page may replace it.
  context->Global()
      ->Set(context, ToV8String(isolate, u"prompt"), prompt)
      .Check();
  context_.Reset(isolate, context);
}

// Invalidate is called while this class is still whole: from the base destructor, a virtual call
// would no longer reach the overrides here.
V8ContextImpl::~V8ContextImpl() { Invalidate(); }

// The result is borrowed, without a reference. It is null for a context with too few slots and for
// one that has been invalidated.
V8ContextImpl* V8ContextImpl::FromV8(v8::Local<v8::Context> context) {
  if (context.IsEmpty() || context->GetNumberOfEmbedderDataFields() <=
                               static_cast<uint32_t>(kImplSlot))
    return nullptr;
  return static_cast<V8ContextImpl*>(
      context->GetAlignedPointerFromEmbedderData(kImplSlot));
}

// Each record has an allocation of its own, so its address stays put while the vector grows; the
// V8 function made for it keeps that bare address.
NativeFunction* V8ContextImpl::AddFunction(const CefString& name,
                                           CefRefPtr<CefV8Handler> handler) {
  functions_.push_back(std::make_unique<NativeFunction>());
  functions_.back()->name = name;
  functions_.back()->handler = handler;
  return functions_.back().get();
}

void V8ContextImpl::InvalidateEngine() {
  // The NativeFunction records stay, so that a function object that
  // outlives its document finds a record without a handler.
  for (auto& function : functions_)
    function->handler = nullptr;
  {
    // This has to come before context_.Reset, as GetV8 reads context_. Script references may keep
    // the V8 context alive longer than this object, and FromV8 must then find null instead of a
    // stale pointer.
    v8::HandleScope scope(isolate_);
    GetV8(isolate_)->SetAlignedPointerInEmbedderData(kImplSlot, nullptr);
  }
  context_.Reset();
}

// The global is wrapped with this context as its owner, so the value turns invalid together with
// the document.
CefRefPtr<CefV8Value> V8ContextImpl::EngineGlobal() {
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Context> context = GetV8(isolate_);
  return V8ValueImpl::Wrap(isolate_, context->Global(), this);
}

// ExitEngine undoes these three steps. The microtask scope stays open in between, so what scripts
// queue after Enter waits until the matching exit.
void V8ContextImpl::EnterEngine() {
  v8::HandleScope scope(isolate_);
  GetV8(isolate_)->Enter();
  EnteredStack().push_back(this);
  OpenMicrotaskScope();
}

bool V8ContextImpl::ExitEngine() {
  auto& stack = EnteredStack();
  // V8 needs contexts exited in the reverse order of entry, so a context that is not the innermost
  // is refused and nothing changes.
  if (stack.empty() || stack.back() != this)
    return false;
  v8::HandleScope scope(isolate_);
  GetV8(isolate_)->Exit();
  stack.pop_back();
  // Keeps this context alive through whatever the microtasks do.
  CefRefPtr<V8ContextImpl> self(this);
  CloseMicrotaskScope(isolate_);
  return true;
}

// The caller must hold a HandleScope, because the local handle in |result| has to outlive this
// call. On failure |result| is not set, and |exception| may be null when the caller does not want
// the details.
bool V8ContextImpl::Run(v8::Local<v8::String> code, const std::u16string& url,
                        int start_line, v8::Local<v8::Value>* result,
                        CefRefPtr<CefV8Exception>* exception) {
  v8::Local<v8::Context> context = GetV8(isolate_);
  v8::Context::Scope context_scope(context);
  // Line numbers count from 1; the origin takes the offset of the first.
  v8::ScriptOrigin origin(isolate_, ToV8String(isolate_, url),
                          start_line < 1 ? 0 : start_line - 1);
  bool ok;
  OpenMicrotaskScope();
  {
    // An exception stops here and is not passed on to script further out. The block ends before
    // the microtask scope closes, so the microtasks run outside this TryCatch.
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Script> script;
    ok = v8::Script::Compile(context, code, &origin)
             .ToLocal(&script) &&
         script->Run(context).ToLocal(result);
    if (!ok && exception && try_catch.HasCaught()) {
      *exception = new V8ExceptionImpl(isolate_, context, try_catch.Message(),
                                       try_catch.Exception());
    }
  }
  CloseMicrotaskScope(isolate_);
  return ok;
}

bool V8ContextImpl::EvalInEngine(Evaluation& eval) {
  const CefString& code = eval.code;
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Value> result;
  // Straight from the caller's text, without a copy of our own: a prompt
  // script can be hundreds of megabytes.
  v8::Local<v8::String> source;
  // The length is checked before the cast to int. Text that is too long fails without an exception
  // being filled in.
  if (code.length() > static_cast<size_t>(v8::String::kMaxLength) ||
      !v8::String::NewFromTwoByte(
           isolate_, reinterpret_cast<const uint16_t*>(code.c_str()),
           v8::NewStringType::kNormal, static_cast<int>(code.length()))
           .ToLocal(&source))
    return false;
  if (!Run(source, eval.url, eval.start_line, &result, &eval.exception))
    return false;
  eval.retval = V8ValueImpl::Wrap(isolate_, result, this);
  return true;
}

// Serves prompt(message, default) in script. The result is null unless the host answers; an empty
// answer is an empty string, which script can tell from null.
void V8ContextImpl::Prompt(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* self = static_cast<V8ContextImpl*>(
      info.Data().As<v8::External>()->Value());
  info.GetReturnValue().SetNull();
  if (!self->IsValid())
    return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> text[2];
  for (int i = 0; i < 2; ++i) {
    // A missing or undefined argument is sent as empty text, while null goes through ToString and
    // is sent as "null".
    if (info.Length() <= i || info[i]->IsUndefined()) {
      text[i] = v8::String::Empty(isolate);
      continue;
    }
    if (!info[i]->ToString(context).ToLocal(&text[i]))
      return;  // the conversion threw; let it propagate
  }
  // The host call may lead to this document being dropped, and the reference keeps the object
  // alive until the call is back.
  CefRefPtr<V8ContextImpl> keep(self);
  // Read from V8's strings as the prompt goes out, without copies of ours.
  std::optional<std::u16string> answer = self->AskHost(
      V8StringText(isolate, text[0]), V8StringText(isolate, text[1]));
  if (answer)
    info.GetReturnValue().Set(ToV8String(isolate, *answer));
}

V8ExceptionImpl::V8ExceptionImpl(v8::Isolate* isolate,
                                 v8::Local<v8::Context> context,
                                 v8::Local<v8::Message> message,
                                 v8::Local<v8::Value> exception) {
  // Without a message from V8 the exception has no text at all.
  if (message.IsEmpty())
    return;
  message_ = FromV8String(isolate, message->Get());
  v8::Local<v8::String> source_line;
  if (message->GetSourceLine(context).ToLocal(&source_line))
    source_line_ = FromV8String(isolate, source_line);
  resource_name_ = ToU16(isolate, context, message->GetScriptResourceName());
  // Line and columns fall back to 0 when V8 cannot tell them; a known line counts from 1.
  line_ = message->GetLineNumber(context).FromMaybe(0);
  start_position_ = message->GetStartPosition();
  end_position_ = message->GetEndPosition();
  start_column_ = message->GetStartColumn(context).FromMaybe(0);
  end_column_ = message->GetEndColumn(context).FromMaybe(0);
}

}  // namespace cefsim

// Asks for the isolate without starting V8, so a query made before any script has run gives null
// and has no side effect.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  v8::Isolate* isolate = cefsim::V8Runtime::IsolateIfStarted();
  if (!isolate || !isolate->InContext())
    return nullptr;
  v8::HandleScope scope(isolate);
  return cefsim::ContextHandle::New(
      cefsim::V8ContextImpl::FromV8(isolate->GetCurrentContext()));
}

// Differs from the current context when a function of one context is called from another: current
// is the function's own context, entered is the one the call came in through. During a microtask
// V8 answers with the microtask's context.
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  v8::Isolate* isolate = cefsim::V8Runtime::IsolateIfStarted();
  if (!isolate || !isolate->InContext())
    return nullptr;
  v8::HandleScope scope(isolate);
  return cefsim::ContextHandle::New(cefsim::V8ContextImpl::FromV8(
      isolate->GetEnteredOrMicrotaskContext()));
}

bool CefV8Context::InContext() {
  v8::Isolate* isolate = cefsim::V8Runtime::IsolateIfStarted();
  return isolate && isolate->InContext();
}
