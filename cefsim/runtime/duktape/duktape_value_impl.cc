/*
 * Carries values between the Duktape heap and CEF's C++ interface. Wrap classifies a stack value,
 * copying primitives and dates into the wrapper and parking objects and symbols in a stash record;
 * Push goes the other way. Property access pushes object, key and value on the work thread, runs
 * the Duktape call protected, wraps what is needed and pops what it pushed. Reads, writes and
 * deletes also pass their outcome to Caught, which may leave an exception pending. RunHandler
 * picks that up once the C++ handler has returned, and CallNative throws it on into script.
 * Property access and the Create functions need a current activation.
 */
#include "cefsim/runtime/duktape/duktape_value_impl.h"

#include <cmath>

#include "cefsim/runtime/context_handle.h"
#include "cefsim/runtime/duktape/duktape_job_queue.h"
#include "cefsim/runtime/duktape/duktape_promise.h"
#include "cefsim/runtime/duktape/duktape_runtime.h"

namespace cefsim {
namespace {

// Every CefV8Value of this library is a DuktapeValueImpl.
DuktapeValueImpl* Impl(const CefRefPtr<CefV8Value>& value) {
  return static_cast<DuktapeValueImpl*>(value.get());
}

// Whether the object at |index| is a Date, and its time: the heap's own
// Date.prototype.getTime accepts nothing else, whatever a page did to its
// globals.
bool IsDateObject(duk_context* ctx, duk_idx_t index, double* time) {
  // Made absolute first: the pushes below would shift a negative index onto another slot.
  index = duk_normalize_index(ctx, index);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kDateGetTimeKey);
  duk_remove(ctx, -2);
  duk_dup(ctx, index);
  // The stack holds the function and its receiver, no arguments. A receiver that is no Date makes
  // getTime throw, which here just means false. Success and failure both leave one value, so the
  // single pop serves both, and |time| is written only for a Date.
  const bool is_date = duk_pcall_method(ctx, 0) == DUK_EXEC_SUCCESS;
  if (is_date)
    *time = duk_get_number(ctx, -1);
  duk_pop(ctx);
  return is_date;
}

// Whether a native call made from script is running: where an exception
// can be thrown on into script.
bool InNativeCall() {
  for (const auto& activation : DuktapeRuntime::Activations()) {
    // RunHandler opens its activation with false, ExecuteFunctionWithContext with true. One native
    // activation anywhere in the stack is enough, so script called from inside a handler still
    // counts.
    if (!activation.entered)
      return true;
  }
  return false;
}

// Calls a CreateFunction handler, with Execute's rules for the outcome.
// Leaves the call's value on top and returns true, or leaves an error to
// throw and returns false. Every C++ object is gone when it returns, so
// that the throw (a longjmp) skips no destructor.
bool RunHandler(duk_context* ctx) {
  // Read before anything is pushed: CreateFunction registers with DUK_VARARGS, so the top is the
  // number of arguments the script passed.
  const duk_idx_t count = duk_get_top(ctx);
  NativeFunction* function = DuktapeContextImpl::FunctionFromId(
      CurrentFunctionTag(ctx, kFunctionIdKey));
  DuktapeContextImpl* owner =
      function ? DuktapeContextImpl::FromId(function->context_id) : nullptr;
  if (!owner || !function->handler) {
    duk_push_undefined(ctx);
    return true;
  }
  // The record may go while the handler runs.
  CefRefPtr<CefV8Handler> handler = function->handler;
  const CefString name = function->name;
  // Holds a reference, so that the context object outlives whatever the handler does to it.
  CefRefPtr<DuktapeContextImpl> keep(owner);
  std::u16string error;
  bool has_result = false;
  {
    // Closed before the pending throw is taken and the outcome pushed, so the activation never
    // spans the throw in CallNative.
    ActivationScope scope(owner, false, ctx);
    // As for any sloppy-mode function, a missing receiver is the global.
    duk_push_this(ctx);
    if (duk_is_null_or_undefined(ctx, -1)) {
      duk_pop(ctx);
      owner->PushGlobal(ctx);
    }
    CefRefPtr<CefV8Value> object = DuktapeValueImpl::Wrap(ctx, -1, owner);
    duk_pop(ctx);
    CefV8ValueList arguments;
    for (duk_idx_t i = 0; i < count; ++i)
      arguments.push_back(DuktapeValueImpl::Wrap(ctx, i, owner));
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    // When Execute returns false the call yields undefined, and any exception text it set is
    // ignored. When it returns true, a non-empty exception wins over |retval|.
    if (handler->Execute(name, object, arguments, retval, exception)) {
      DuktapeValueImpl* result = Impl(retval);
      if (!exception.empty()) {
        error = exception.ToString16();
      } else if (result && result->IsValid()) {
        // Pushed while the activation is still open, since a Date is rebuilt in the context that
        // is working now.
        result->Push(ctx);
        has_result = true;
      }
    }
  }
  // Checked first: an exception that Caught kept during the handler outranks the handler's own
  // outcome. A result already pushed may lie below the error, which does no harm as the throw
  // takes the top.
  if (TakePendingThrow(ctx))
    return false;
  if (!error.empty()) {
    // Created with an empty message, then given the real one, because the text is UTF-16 and goes
    // through PushText rather than a C format string.
    duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", "");
    PushText(ctx, error);
    duk_put_prop_string(ctx, -2, "message");
    return false;
  }
  if (!has_result)
    duk_push_undefined(ctx);
  return true;
}

duk_ret_t CallNative(duk_context* ctx) {
  if (RunHandler(ctx))
    return 1;
  // Reached only after RunHandler has unwound its C++ locals; this frame holds none that a longjmp
  // could skip.
  return duk_throw(ctx);
}

}  // namespace

// Works in two steps: the switch on the Duktape type picks a kind, the switch on the kind copies
// the payload or stashes the value. The stack is left as it was, so the caller may pop the
// original as soon as this returns.
CefRefPtr<DuktapeValueImpl> DuktapeValueImpl::Wrap(
    duk_context* ctx, duk_idx_t index, DuktapeContextImpl* context) {
  index = duk_normalize_index(ctx, index);
  Kind kind;
  double time = 0;
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      kind = Kind::kUndefined;
      break;
    case DUK_TYPE_NULL:
      kind = Kind::kNull;
      break;
    case DUK_TYPE_BOOLEAN:
      kind = Kind::kBool;
      break;
    case DUK_TYPE_NUMBER:
      kind = NumberKind(duk_get_number(ctx, index));
      break;
    case DUK_TYPE_STRING:
      // Duktape reports symbols as strings. They are split off here because a symbol is its
      // identity, not its text, and so must be stashed instead of copied.
      kind = duk_is_symbol(ctx, index) ? Kind::kOther : Kind::kString;
      break;
    case DUK_TYPE_OBJECT:
    case DUK_TYPE_BUFFER:
    case DUK_TYPE_LIGHTFUNC:
      // Plain buffers and lightfuncs have type tags of their own in Duktape but act as objects in
      // script, so they share this path. Only the getTime probe tells a Date from other objects.
      kind = IsDateObject(ctx, index, &time) ? Kind::kDate : Kind::kObject;
      break;
    default:
      kind = Kind::kOther;
      break;
  }

  CefRefPtr<DuktapeValueImpl> impl = new DuktapeValueImpl(kind);
  switch (kind) {
    case Kind::kBool:
      impl->SetBool(duk_get_boolean(ctx, index));
      break;
    case Kind::kInt:
    case Kind::kUInt:
    case Kind::kDouble:
      impl->SetNumber(duk_get_number(ctx, index));
      break;
    case Kind::kString:
      impl->SetString(GetText(ctx, index));
      break;
    case Kind::kDate:
      // A Date is kept as its time alone, without a stash record, so pushing it later makes a new
      // object and not the one seen here.
      impl->SetDate(FromScriptTime(time));
      break;
    case Kind::kObject:
    case Kind::kOther:
      impl->SetShape(duk_is_array(ctx, index), duk_is_function(ctx, index));
      // Without a context nothing is stashed: |stash_id_| stays 0, Stashed() is false and Push
      // gives undefined.
      if (context) {
        impl->stash_id_ = StashValue(ctx, index, context->id());
        impl->context_ = context;
      }
      break;
    default:
      break;
  }
  return impl;
}

DuktapeValueImpl::~DuktapeValueImpl() {
  // The stash record is dropped only while its context is valid. The reference in |context_| keeps
  // the C++ context object around, so it can still be asked.
  if (Stashed() && context_ && context_->IsValid())
    DropStashedValue(DuktapeRuntime::WorkThread(), context_->id(), stash_id_);
}

// Callers count on one slot being added, whatever the value. Cases that cannot produce theirs
// therefore break out of the switch to the undefined at the end.
void DuktapeValueImpl::Push(duk_context* ctx) {
  switch (kind()) {
    case Kind::kNull:
      duk_push_null(ctx);
      return;
    case Kind::kBool:
      duk_push_boolean(ctx, bool_value());
      return;
    case Kind::kInt:
    case Kind::kUInt:
    case Kind::kDouble:
      duk_push_number(ctx, number());
      return;
    case Kind::kString:
      PushText(ctx, string());
      return;
    case Kind::kDate:
      // A new Date of the context that is working now.
      if (DuktapeContextImpl* where =
              DuktapeContextImpl::WorkContext(context_.get())) {
        PushContextDate(ctx, where->id(), ToScriptTime(date()));
        return;
      }
      break;
    case Kind::kObject:
    case Kind::kOther:
      if (Stashed() && context_ && context_->IsValid()) {
        PushStashedValue(ctx, context_->id(), stash_id_);
        return;
      }
      break;
    default:
      break;
  }
  duk_push_undefined(ctx);
}

bool DuktapeValueImpl::IsPromise() {
  // Asked of the object when needed: wrapping stays as cheap as it was.
  if (!IsObject() || !Stashed() || !IsValid())
    return false;
  duk_context* work = DuktapeRuntime::WorkThread();
  Push(work);
  const bool is_promise = DuktapePromise::IsPromise(work, -1);
  duk_pop(work);
  return is_promise;
}

bool DuktapeValueImpl::IsValid() {
  // An object seen in a document that has gone can no longer be used.
  return !context_ || context_->IsValid() || kind() != Kind::kObject;
}

// Stashed values compare by identity in the heap, the others by their copied contents. The same
// wrapper is the same value without a look at either, and null matches nothing.
bool DuktapeValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  DuktapeValueImpl* other = Impl(that);
  if (!other)
    return false;
  if (other == this)
    return true;
  // One value in the stash and one held in the wrapper cannot be the same, so the code below may
  // treat both sides alike.
  if (Stashed() != other->Stashed())
    return false;
  if (Stashed()) {
    if (!IsValid() || !other->IsValid())
      return false;
    duk_context* work = DuktapeRuntime::WorkThread();
    Push(work);
    other->Push(work);
    const bool same = duk_strict_equals(work, -1, -2);
    duk_pop_2(work);
    return same;
  }
  // Comes before the kind comparison, so that two numbers classified as different kinds still
  // compare by value.
  if (IsDouble() && other->IsDouble())
    return number() == other->number();
  if (kind() != other->kind())
    return false;
  switch (kind()) {
    case Kind::kBool:
      return bool_value() == other->bool_value();
    case Kind::kString:
      return string() == other->string();
    case Kind::kDate:
      return date() == other->date();
    default:
      // Undefined and null carry no payload, so equal kinds suffice. Objects that were never
      // stashed have no identity to compare and count as different.
      return kind() == Kind::kUndefined || kind() == Kind::kNull;
  }
}

// On success the object is one extra slot on the work thread, which the caller must remove; on
// null nothing was pushed. The context handed back is that of the innermost activation, which need
// not be the one the object was seen in.
duk_context* DuktapeValueImpl::PushObject(DuktapeContextImpl** work_context) {
  if (!IsObject() || !Stashed() || !IsValid() ||
      DuktapeRuntime::Activations().empty())
    return nullptr;
  *work_context = DuktapeRuntime::Activations().back().context;
  if (!(*work_context)->IsValid())
    return nullptr;
  duk_context* work = DuktapeRuntime::WorkThread();
  Push(work);
  return work;
}

// Leaves the stack depth unchanged either way, so the caller still pops the result or the error
// itself.
bool DuktapeValueImpl::Caught(duk_context* work, bool ok,
                              DuktapeContextImpl* context) {
  if (ok) {
    SetLastException(nullptr);
    return false;
  }
  CefRefPtr<CefV8Exception> exception =
      new DuktapeExceptionImpl(work, u"", u"", 1);
  SetLastException(exception);
  if (rethrows() && InNativeCall()) {
    // A copy is handed over because the caller still expects the error on top. The exception goes
    // one way only: a pending throw is not also reported to the page.
    duk_dup_top(work);
    SetPendingThrow(work);
  } else if (context) {
    // CEF's catch is verbose: the page's error reporting sees it too.
    context->ReportCaught(exception->GetMessage().ToString16());
  }
  return true;
}

// A name wins over the index, which is why named keys can carry a dummy 0. Callers refuse negative
// indices beforehand; the cast would turn -1 into 4294967295.
void DuktapeValueImpl::Key::Push(duk_context* ctx) const {
  if (name)
    PushText(ctx, name->ToString16());
  else
    duk_push_uint(ctx, static_cast<duk_uint_t>(index));
}

bool DuktapeValueImpl::Has(const Key& key) {
  DuktapeContextImpl* context = nullptr;
  duk_context* work = key.name || key.index >= 0 ? PushObject(&context) : nullptr;
  if (!work)
    return false;
  key.Push(work);
  bool has = false;
  // Asks for no results, so nothing is left to pop. A throw, as from a Proxy's has trap, leaves
  // |has| false and does not touch the last exception.
  Protected(work, 2, 0, [&has](duk_context* c) -> duk_ret_t {
    has = duk_has_prop(c, -2);
    return 0;
  });
  return has;
}

bool DuktapeValueImpl::Delete(const Key& key) {
  DuktapeContextImpl* context = nullptr;
  duk_context* work = key.name || key.index >= 0 ? PushObject(&context) : nullptr;
  if (!work)
    return false;
  key.Push(work);
  const bool ok = Protected(work, 2, 1, [](duk_context* c) -> duk_ret_t {
    // As V8's Delete: a property that cannot go stays, without the throw
    // that Duktape's (always strict) C calls would make.
    // The whole stack is visible here: relative indices only.
    duk_dup(c, -1);
    // The stack goes from object, key, key to object, key, descriptor: the call consumes only the
    // duplicate, and the original key remains for the delete. A property the object does not own
    // gives undefined.
    duk_get_prop_desc(c, -3, 0);
    bool fixed = false;
    if (duk_is_object(c, -1)) {
      duk_get_prop_string(c, -1, "configurable");
      fixed = !duk_get_boolean(c, -1);
      duk_pop(c);
    }
    duk_pop(c);
    // For a fixed property the delete is never tried and the answer is false. A property that is
    // absent passes through duk_del_prop, which reports success.
    duk_push_boolean(c, fixed ? 0 : duk_del_prop(c, -2));
    return 1;
  });
  // Caught has to run first: after a throw the top slot is the error, not the boolean.
  const bool deleted = !Caught(work, ok, context) && duk_get_boolean(work, -1);
  duk_pop(work);
  return deleted;
}

// Null means that the read was refused or threw; a missing property gives a wrapper of undefined
// instead. The result is stashed under the current context, not under this object's own.
CefRefPtr<CefV8Value> DuktapeValueImpl::Get(const Key& key) {
  DuktapeContextImpl* context = nullptr;
  duk_context* work = key.name || key.index >= 0 ? PushObject(&context) : nullptr;
  if (!work)
    return nullptr;
  key.Push(work);
  const bool ok = Protected(work, 2, 1, [](duk_context* c) -> duk_ret_t {
    duk_get_prop(c, -2);
    return 1;
  });
  CefRefPtr<CefV8Value> value;
  if (!Caught(work, ok, context))
    value = Wrap(work, -1, context);
  duk_pop(work);
  return value;
}

bool DuktapeValueImpl::Set(const Key& key, CefRefPtr<CefV8Value> value,
                           duk_uint_t flags) {
  DuktapeValueImpl* new_value = Impl(value);
  // The value is checked before anything is pushed, so a refusal leaves the stack untouched.
  if (!new_value || !new_value->IsValid() || (!key.name && key.index < 0))
    return false;
  DuktapeContextImpl* context = nullptr;
  duk_context* work = PushObject(&context);
  if (!work)
    return false;
  key.Push(work);
  new_value->Push(work);
  const bool ok = Protected(work, 3, 1, [flags](duk_context* c) -> duk_ret_t {
    // An assignment runs setters and throws on a read-only property, which makes Set return false.
    // Defining instead creates or changes the object's own property with the given attributes.
    if (flags == 0)
      duk_put_prop(c, -3);  // a plain assignment
    else
      duk_def_prop(c, -3, flags);
    // Gives success one result slot, as a throw leaves one error slot, so that a single pop fits
    // both.
    duk_push_true(c);
    return 1;
  });
  const bool set = !Caught(work, ok, context);
  duk_pop(work);
  return set;
}

bool DuktapeValueImpl::HasValue(const CefString& key) {
  return Has({&key, 0});
}

bool DuktapeValueImpl::HasValue(int index) { return Has({nullptr, index}); }

bool DuktapeValueImpl::DeleteValue(const CefString& key) {
  return Delete({&key, 0});
}

bool DuktapeValueImpl::DeleteValue(int index) {
  return Delete({nullptr, index});
}

CefRefPtr<CefV8Value> DuktapeValueImpl::GetValue(const CefString& key) {
  return Get({&key, 0});
}

CefRefPtr<CefV8Value> DuktapeValueImpl::GetValue(int index) {
  return Get({nullptr, index});
}

bool DuktapeValueImpl::SetValue(const CefString& key,
                                CefRefPtr<CefV8Value> value,
                                PropertyAttribute attribute) {
  duk_uint_t flags = 0;
  if (attribute != V8_PROPERTY_ATTRIBUTE_NONE) {
    // The HAVE bits mark each attribute as given, so that one whose own bit is missing is turned
    // off, not left unchanged. READONLY | DONTDELETE, for example, adds only
    // DUK_DEFPROP_ENUMERABLE: the property is listed but can be neither written nor removed.
    flags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WRITABLE |
            DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_CONFIGURABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY))
      flags |= DUK_DEFPROP_WRITABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM))
      flags |= DUK_DEFPROP_ENUMERABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE))
      flags |= DUK_DEFPROP_CONFIGURABLE;
  }
  return Set({&key, 0}, value, flags);
}

bool DuktapeValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  return Set({nullptr, index}, value, 0);
}

bool DuktapeValueImpl::GetKeys(std::vector<CefString>& keys) {
  DuktapeContextImpl* context = nullptr;
  duk_context* work = PushObject(&context);
  if (!work)
    return false;
  duk_push_heap_stash(work);
  duk_get_prop_string(work, -1, kKeysKey);
  duk_remove(work, -2);
  // Puts the stashed function below the object, the order a call with one argument needs.
  duk_swap_top(work, -2);
  const bool ok = duk_pcall(work, 1) == DUK_EXEC_SUCCESS;
  if (ok) {
    const duk_size_t length = duk_get_length(work, -1);
    // Appends to |keys| without clearing it. When the call failed the vector is untouched, and the
    // last exception is not updated.
    for (duk_size_t i = 0; i < length; ++i) {
      duk_get_prop_index(work, -1, static_cast<duk_uarridx_t>(i));
      keys.push_back(GetText(work, -1));
      duk_pop(work);
    }
  }
  duk_pop(work);
  return ok;
}

int DuktapeValueImpl::GetArrayLength() {
  if (!IsArray() || !IsValid() || !Stashed() ||
      DuktapeRuntime::Activations().empty())
    return 0;
  duk_context* work = DuktapeRuntime::WorkThread();
  Push(work);
  // Read from the live array on each call, so elements added after wrapping are counted.
  const int length =
      duk_is_array(work, -1) ? static_cast<int>(duk_get_length(work, -1)) : 0;
  duk_pop(work);
  return length;
}

CefString DuktapeValueImpl::GetFunctionName() {
  if (!IsFunction() || !IsValid() || !Stashed() ||
      DuktapeRuntime::Activations().empty())
    return CefString();
  duk_context* work = DuktapeRuntime::WorkThread();
  Push(work);
  // Protected because script can redefine "name" as a getter, which may throw.
  Protected(work, 1, 1, [](duk_context* c) -> duk_ret_t {
    duk_get_prop_string(c, -1, "name");
    return 1;
  });
  const std::u16string name = GetText(work, -1);
  duk_pop(work);
  return name;
}

CefRefPtr<CefV8Value> DuktapeValueImpl::ExecuteFunction(
    CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  // No context: the current one.
  return ExecuteFunctionWithContext(nullptr, object, arguments);
}

CefRefPtr<CefV8Value> DuktapeValueImpl::ExecuteFunctionWithContext(
    CefRefPtr<CefV8Context> context,
    CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  if (!IsFunction() || !IsValid() || !Stashed())
    return nullptr;
  // CEF refuses an invalid context, a receiver that is no object and any
  // argument that is null or invalid.
  if (context && !context->IsValid())
    return nullptr;
  // A null receiver is allowed and becomes the global of the target context below; only one that
  // is given must be a valid object.
  if (object && (!object->IsValid() || !object->IsObject()))
    return nullptr;
  for (const auto& argument : arguments) {
    if (!argument || !argument->IsValid())
      return nullptr;
  }
  DuktapeContextImpl* where = nullptr;
  if (context) {
    where = static_cast<DuktapeContextImpl*>(
        ContextHandle::Target(context.get()));
  } else if (!DuktapeRuntime::Activations().empty()) {
    where = DuktapeRuntime::Activations().back().context;
  }
  if (!where || !where->IsValid())
    return nullptr;
  CefRefPtr<DuktapeContextImpl> keep(where);
  CefRefPtr<CefV8Value> result;
  {
    // A call opens a microtask scope of its own, as Blink's calls do; it
    // closes after the call's activation, once the call has returned.
    MicrotaskScope microtasks;
    ActivationScope scope(where, true, nullptr);
    duk_context* work = DuktapeRuntime::WorkThread();
    // Remembered so that one duk_set_top clears up after success and failure alike.
    const duk_idx_t top = duk_get_top(work);
    Push(work);
    if (object)
      Impl(object)->Push(work);
    else
      where->PushGlobal(work);
    for (const auto& argument : arguments)
      Impl(argument)->Push(work);
    // Function, receiver and arguments are replaced by one result or error: with two arguments,
    // four slots become one.
    const bool ok =
        duk_pcall_method(work, static_cast<duk_idx_t>(arguments.size())) ==
        DUK_EXEC_SUCCESS;
    // A throw leaves |result| null, while a function that returns nothing gives a wrapper of
    // undefined. Wrapping must come before the stack is cut back.
    if (!Caught(work, ok, where))
      result = Wrap(work, -1, where);
    duk_set_top(work, top);
  }
  return result;
}

// A |message| selects rejection, otherwise |value| resolves the promise, and with both null it
// resolves with undefined.
bool DuktapeValueImpl::Settle(DuktapeValueImpl* value,
                              const CefString* message) {
  if (!IsObject() || !Stashed() || !IsValid() || !IsPromise() ||
      (value && !value->IsValid()))
    return false;
  DuktapeContextImpl* context = nullptr;
  duk_context* work = PushObject(&context);
  if (!work)
    return false;
  if (message) {
    // An Error of the current context, as v8::Exception::Error makes.
    duk_push_error_object(work, DUK_ERR_ERROR, "%s", "");
    PushText(work, message->ToString16());
    duk_put_prop_string(work, -2, "message");
  } else if (value) {
    value->Push(work);
  } else {
    duk_push_undefined(work);
  }
  const bool ok = DuktapePromise::Settle(work, -2, message != nullptr);
  const bool threw = Caught(work, ok, context);
  // Success has consumed the settled value and leaves just the promise; a throw leaves the error
  // on top of it, hence two.
  duk_pop_n(work, threw ? 2 : 1);
  return !threw;
}

bool DuktapeValueImpl::ResolvePromise(CefRefPtr<CefV8Value> arg) {
  DuktapeValueImpl* value = Impl(arg);
  // A null |arg| is accepted and resolves with undefined; only a wrapper whose object is no longer
  // usable is refused.
  if (arg && !value->IsValid())
    return false;
  return Settle(value, nullptr);
}

bool DuktapeValueImpl::RejectPromise(const CefString& error_message) {
  return Settle(nullptr, &error_message);
}

}  // namespace cefsim

using cefsim::DuktapeValueImpl;

namespace cefsim {

CefRefPtr<ScriptValue> NewDetachedValue(ScriptValue::Kind kind) {
  // No context and no stash record: such a value lives wholly in the wrapper, and an object kind
  // made this way pushes as undefined.
  return new DuktapeValueImpl(kind);
}

}  // namespace cefsim

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  const auto& activations = cefsim::DuktapeRuntime::Activations();
  if (activations.empty() || !activations.back().context->IsValid())
    return nullptr;
  cefsim::DuktapeContextImpl* owner = activations.back().context;
  duk_context* work = cefsim::DuktapeRuntime::WorkThread();
  duk_push_array(work);
  // Setting the length creates no elements: 3 gives an array of three holes. Zero and negative
  // lengths give an empty array.
  if (length > 0) {
    duk_push_int(work, length);
    duk_put_prop_string(work, -2, "length");
  }
  CefRefPtr<CefV8Value> array = DuktapeValueImpl::Wrap(work, -1, owner);
  duk_pop(work);
  return array;
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(
    const CefString& name,
    CefRefPtr<CefV8Handler> handler) {
  const auto& activations = cefsim::DuktapeRuntime::Activations();
  if (!handler || activations.empty() ||
      !activations.back().context->IsValid())
    return nullptr;
  cefsim::DuktapeContextImpl* owner = activations.back().context;
  // The handler stays in a record of the context, and the script function carries only the
  // record's id. RunHandler looks the record up by that id on each call and returns undefined if
  // it is gone.
  const uint32_t id = owner->AddFunction(name, handler);
  duk_context* work = cefsim::DuktapeRuntime::WorkThread();
  duk_push_c_function(work, &cefsim::CallNative, DUK_VARARGS);
  duk_push_number(work, id);
  duk_put_prop_string(work, -2, cefsim::kFunctionIdKey);
  cefsim::SetFunctionName(work, name.ToString16());
  CefRefPtr<CefV8Value> function = DuktapeValueImpl::Wrap(work, -1, owner);
  duk_pop(work);
  return function;
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(
    CefRefPtr<CefV8Accessor> accessor,
    CefRefPtr<CefV8Interceptor> interceptor) {
  const auto& activations = cefsim::DuktapeRuntime::Activations();
  // Objects that call back into the application are not simulated.
  if (interceptor || activations.empty() ||
      !activations.back().context->IsValid())
    return nullptr;
  cefsim::DuktapeContextImpl* owner = activations.back().context;
  duk_context* work = cefsim::DuktapeRuntime::WorkThread();
  duk_push_object(work);
  CefRefPtr<CefV8Value> object = DuktapeValueImpl::Wrap(work, -1, owner);
  duk_pop(work);
  return object;
}

CefRefPtr<CefV8Value> CefV8Value::CreatePromise() {
  const auto& activations = cefsim::DuktapeRuntime::Activations();
  if (activations.empty() || !activations.back().context->IsValid())
    return nullptr;
  cefsim::DuktapeContextImpl* owner = activations.back().context;
  duk_context* work = cefsim::DuktapeRuntime::WorkThread();
  // Made for the current context and settled later through ResolvePromise or RejectPromise on the
  // wrapper.
  cefsim::DuktapePromise::PushNew(work, owner->id());
  CefRefPtr<CefV8Value> promise = DuktapeValueImpl::Wrap(work, -1, owner);
  duk_pop(work);
  return promise;
}
