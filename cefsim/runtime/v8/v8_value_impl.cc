/*
 * Presents V8 values as CefV8Value objects and turns them back for V8. Wrap sorts a V8 value into
 * a kind and, except for dates, keeps a handle to it; a detached value has its kind and plain
 * data, and ToV8 builds the V8 value when one is needed. Property and promise calls go through
 * WithObject, which needs an entered context, while Caught records what script threw. In the other
 * direction, CallNative wraps a script call's arguments for the application's handler and hands
 * its result or error back to V8.
 */
#include "cefsim/runtime/v8/v8_value_impl.h"

#include <cstdlib>

#include "cefsim/runtime/context_handle.h"
#include "cefsim/runtime/prefault.h"
#include "cefsim/runtime/v8/v8_runtime.h"

namespace cefsim {
namespace {

// |text|'s units in a buffer that the returned string owns. Every path
// returns the one named string: CefString has no move constructor, so a
// return that is not elided would copy the whole text.
CefString OwnedUnits(v8::Isolate* isolate, v8::Local<v8::String> text) {
  // Empty text returns this string as it is, with no buffer attached.
  CefString result;
  const size_t length = static_cast<size_t>(text->Length());
  if (length == 0)
    return result;
  auto* units = static_cast<char16_t*>(std::malloc(length * sizeof(char16_t)));
  cef_string_userfree_t owned = units ? cef_string_userfree_alloc() : nullptr;
  // CEF's allocator ends the process when memory runs out; an empty text
  // here would be a result that CEF never gives.
  if (!owned)
    std::abort();
  PrefaultForWrite(units, length * sizeof(char16_t));
  WriteV8Units(isolate, text, 0, length, units);
  owned->str = units;
  owned->length = length;
  // The units came from malloc, so the string has to release them with free.
  owned->dtor = [](char16_t* str) { std::free(str); };
  // Hands over the buffer itself, so the text is not copied a second time.
  result.AttachToUserFree(owned);
  return result;
}

// Every CefV8Value of this library is a V8ValueImpl.
V8ValueImpl* Impl(const CefRefPtr<CefV8Value>& value) {
  // Null stays null, and callers test the result for it.
  return static_cast<V8ValueImpl*>(value.get());
}

// Calls a CreateFunction handler, with Execute's rules for the outcome.
void CallNative(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* function =
      static_cast<NativeFunction*>(info.Data().As<v8::External>()->Value());
  // A reference of its own keeps the handler alive through Execute, even if the script's document
  // is invalidated meanwhile and the record loses its handler. Once the record has none, the
  // function does nothing and script gets undefined.
  CefRefPtr<CefV8Handler> handler = function->handler;
  if (!handler)
    return;
  V8ContextImpl* context = V8ContextImpl::FromV8(isolate->GetCurrentContext());
  CefRefPtr<CefV8Value> object = V8ValueImpl::Wrap(isolate, info.This(), context);
  CefV8ValueList arguments;
  for (int i = 0; i < info.Length(); ++i)
    arguments.push_back(V8ValueImpl::Wrap(isolate, info[i], context));
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  // False means the handler did not deal with the call: both its outputs are ignored and script
  // gets undefined.
  if (!handler->Execute(function->name, object, arguments, retval, exception))
    return;
  // An error text wins over a return value, and script sees it as a thrown Error.
  if (!exception.empty()) {
    isolate->ThrowException(
        v8::Exception::Error(ToV8String(isolate, exception.ToString16())));
    return;
  }
  // A result that is null, or an object from a document that has gone, leaves the call's value
  // undefined.
  V8ValueImpl* result = Impl(retval);
  if (result && result->IsValid())
    info.GetReturnValue().Set(result->ToV8(isolate));
}

// Null covers both cases in which script objects cannot be used: V8 was not started, or no context
// is entered.
v8::Isolate* IsolateInContext() {
  v8::Isolate* isolate = V8Runtime::IsolateIfStarted();
  return isolate && isolate->InContext() ? isolate : nullptr;
}

}  // namespace

// The caller needs an open HandleScope and a value that is not empty. |context| may be null, and
// the result then never turns invalid. The order of the tests matters: a date is an object to V8
// as well, so IsDate has to come before IsObject. Symbols and big integers end up as kOther.
CefRefPtr<V8ValueImpl> V8ValueImpl::Wrap(v8::Isolate* isolate,
                                         v8::Local<v8::Value> value,
                                         V8ContextImpl* context) {
  Kind kind;
  if (value->IsUndefined())
    kind = Kind::kUndefined;
  else if (value->IsNull())
    kind = Kind::kNull;
  else if (value->IsTrue() || value->IsFalse())
    kind = Kind::kBool;
  else if (value->IsNumber())
    kind = NumberKind(value.As<v8::Number>()->Value());
  else if (value->IsDate())
    kind = Kind::kDate;
  else if (value->IsString())
    kind = Kind::kString;
  else if (value->IsObject())
    kind = Kind::kObject;
  else
    kind = Kind::kOther;

  CefRefPtr<V8ValueImpl> impl = new V8ValueImpl(kind);
  switch (kind) {
    case Kind::kBool:
      impl->SetBool(value->IsTrue());
      break;
    case Kind::kInt:
    case Kind::kUInt:
    case Kind::kDouble:
      impl->SetNumber(value.As<v8::Number>()->Value());
      break;
    case Kind::kString:
      break;  // read from the handle when asked for
    case Kind::kDate:
      // A date is kept as its time alone, without handle or context. Later changes to the script's
      // Date do not show here, and ToV8 makes a new Date object.
      impl->SetDate(FromScriptTime(value.As<v8::Date>()->ValueOf()));
      return impl;
    default:
      break;
  }
  // The remaining kinds keep a handle, so ToV8 gives back the very same V8 value; for an object
  // that preserves its identity.
  impl->SetShape(value->IsArray(), value->IsFunction(), value->IsPromise());
  impl->handle_.Reset(isolate, value);
  impl->context_ = context;
  return impl;
}

// The local handle belongs to the caller's HandleScope. A wrapped value comes back as it was, and
// a detached one is built anew at each call.
v8::Local<v8::Value> V8ValueImpl::ToV8(v8::Isolate* isolate) {
  if (!handle_.IsEmpty())
    return handle_.Get(isolate);
  switch (kind()) {
    case Kind::kNull:
      return v8::Null(isolate);
    case Kind::kBool:
      return v8::Boolean::New(isolate, bool_value());
    case Kind::kInt:
      // The stored 32 bits are read by kind: all ones give -1 here and 4294967295 in the unsigned
      // case.
      return v8::Integer::New(isolate, static_cast<int32_t>(bits()));
    case Kind::kUInt:
      return v8::Integer::NewFromUnsigned(isolate, bits());
    case Kind::kDouble:
      return v8::Number::New(isolate, number());
    case Kind::kString:
      return ToV8String(isolate, string());
    case Kind::kDate: {
      v8::Local<v8::Value> made;
      // V8 can make a Date only within a context, so with none entered the value falls back to
      // undefined.
      if (isolate->InContext() &&
          v8::Date::New(isolate->GetCurrentContext(), ToScriptTime(date()))
              .ToLocal(&made))
        return made;
      return v8::Undefined(isolate);
    }
    default:
      return v8::Undefined(isolate);
  }
}

// Arrays and functions have the object kind too and go with their document. Strings, numbers and
// the like stay usable after it, and a value without a context, such as a date, is always valid.
bool V8ValueImpl::IsValid() {
  // An object seen in a document that has gone can no longer be used.
  return !context_ || context_->IsValid() || kind() != Kind::kObject;
}

CefString V8ValueImpl::GetStringValue() {
  v8::Isolate* isolate = V8Runtime::IsolateIfStarted();
  // A detached string has no handle, and its text is held by the base class. A wrapped string is
  // copied out of V8 afresh at each call.
  if (kind() != Kind::kString || handle_.IsEmpty() || !isolate)
    return ScriptValue::GetStringValue();
  v8::HandleScope scope(isolate);
  return OwnedUnits(isolate, handle_.Get(isolate).As<v8::String>());
}

bool V8ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  V8ValueImpl* other = Impl(that);
  if (!other)
    return false;
  if (other == this)
    return true;
  // Dates are compared by time and before the handles are looked at, because a wrapped date has no
  // handle.
  if (kind() == Kind::kDate || other->kind() == Kind::kDate)
    return kind() == other->kind() && date() == other->date();
  v8::Isolate* isolate = V8Runtime::IsolateIfStarted();
  if (!isolate || handle_.IsEmpty() || other->handle_.IsEmpty())
    return false;
  v8::HandleScope scope(isolate);
  // Strict equality, as === in script: two wrappers of one object are the same, two objects with
  // equal contents are not.
  return handle_.Get(isolate)->StrictEquals(other->handle_.Get(isolate));
}

// An empty handle is the refusal: the value is not an object, has no V8 handle or belongs to a
// document that has gone. Callers must test for it before use. The object lives in the caller's
// HandleScope.
v8::Local<v8::Object> V8ValueImpl::Object(v8::Isolate* isolate) {
  if (!IsObject() || handle_.IsEmpty() || !IsValid())
    return v8::Local<v8::Object>();
  return handle_.Get(isolate).As<v8::Object>();
}

// Tells whether script threw, and brings the last exception up to date either way: a call that
// went well clears the one left by an earlier call. It has to run while |try_catch| is still in
// force.
bool V8ValueImpl::Caught(v8::Isolate* isolate, v8::Local<v8::Context> context,
                         v8::TryCatch& try_catch) {
  if (!try_catch.HasCaught()) {
    SetLastException(nullptr);
    return false;
  }
  CefRefPtr<CefV8Exception> exception = new V8ExceptionImpl(
      isolate, context, try_catch.Message(), try_catch.Exception());
  SetLastException(exception);
  // When rethrown, the exception goes on to the script or handler further out and is not reported
  // here; otherwise it ends here and is reported to the context's owner, if it has one.
  if (rethrows()) {
    try_catch.ReThrow();
  } else if (V8ContextImpl* owner = V8ContextImpl::FromV8(context)) {
    // CEF's catch is verbose: the page's error reporting sees it too.
    owner->ReportCaught(exception->GetMessage().ToString16());
  }
  return true;
}

// Runs |use| on this value's V8 object in the current context. |fallback| is returned when no
// context is entered, the object cannot be used or script threw. With |records| set, an exception
// goes through Caught; without it, the exception is swallowed and the last one recorded stays. The
// handles made here end with the call, so Result must not be a V8 handle.
template <typename Result, typename Use>
Result V8ValueImpl::WithObject(Result fallback, bool records, Use use) {
  v8::Isolate* isolate = IsolateInContext();
  if (!isolate)
    return fallback;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> object = Object(isolate);
  if (object.IsEmpty())
    return fallback;
  v8::TryCatch try_catch(isolate);
  Result result = use(isolate, context, object);
  // Looked at after |use| has finished, so a throw overrides whatever it returned.
  if (records ? Caught(isolate, context, try_catch) : try_catch.HasCaught())
    return fallback;
  return result;
}

// Counts inherited properties too, as the in operator does. An exception from a proxy's trap reads
// as false and is not recorded.
bool V8ValueImpl::HasValue(const CefString& key) {
  return WithObject(false, false, [&](v8::Isolate* isolate,
                                      v8::Local<v8::Context> context,
                                      v8::Local<v8::Object> object) {
    return object->Has(context, ToV8String(isolate, key.ToString16()))
        .FromMaybe(false);
  });
}

bool V8ValueImpl::HasValue(int index) {
  // Without this test the cast below would turn -1 into index 4294967295. The other index methods
  // refuse negative numbers for the same reason.
  if (index < 0)
    return false;
  return WithObject(false, false, [&](v8::Isolate*,
                                      v8::Local<v8::Context> context,
                                      v8::Local<v8::Object> object) {
    return object->Has(context, static_cast<uint32_t>(index)).FromMaybe(false);
  });
}

// Follows script's delete: a property that is not there counts as deleted, one that may not be
// deleted gives false.
bool V8ValueImpl::DeleteValue(const CefString& key) {
  return WithObject(false, true, [&](v8::Isolate* isolate,
                                     v8::Local<v8::Context> context,
                                     v8::Local<v8::Object> object) {
    return object->Delete(context, ToV8String(isolate, key.ToString16()))
        .FromMaybe(false);
  });
}

bool V8ValueImpl::DeleteValue(int index) {
  if (index < 0)
    return false;
  return WithObject(false, true, [&](v8::Isolate*,
                                     v8::Local<v8::Context> context,
                                     v8::Local<v8::Object> object) {
    return object->Delete(context, static_cast<uint32_t>(index))
        .FromMaybe(false);
  });
}

// A missing property gives a value of the undefined kind, while null means that the read failed,
// for instance because a getter threw.
CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key) {
  return WithObject(
      CefRefPtr<CefV8Value>(), true,
      [&](v8::Isolate* isolate, v8::Local<v8::Context> context,
          v8::Local<v8::Object> object) -> CefRefPtr<CefV8Value> {
        v8::Local<v8::Value> value;
        if (!object->Get(context, ToV8String(isolate, key.ToString16()))
                 .ToLocal(&value))
          return nullptr;
        // The result is tied to the context that is current now, which need not be the one this
        // object was wrapped in.
        return Wrap(isolate, value, V8ContextImpl::FromV8(context));
      });
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index) {
  if (index < 0)
    return nullptr;
  return WithObject(
      CefRefPtr<CefV8Value>(), true,
      [&](v8::Isolate* isolate, v8::Local<v8::Context> context,
          v8::Local<v8::Object> object) -> CefRefPtr<CefV8Value> {
        v8::Local<v8::Value> value;
        if (!object->Get(context, static_cast<uint32_t>(index))
                 .ToLocal(&value))
          return nullptr;
        return Wrap(isolate, value, V8ContextImpl::FromV8(context));
      });
}

bool V8ValueImpl::SetValue(const CefString& key,
                           CefRefPtr<CefV8Value> value,
                           PropertyAttribute attribute) {
  V8ValueImpl* new_value = Impl(value);
  // Checked before the object is touched, so a value from a document that has gone is never
  // stored.
  if (!new_value || !new_value->IsValid())
    return false;
  return WithObject(false, true, [&](v8::Isolate* isolate,
                                     v8::Local<v8::Context> context,
                                     v8::Local<v8::Object> object) {
    v8::Local<v8::String> name = ToV8String(isolate, key.ToString16());
    // Without attributes this is a plain assignment, which may run a setter. With attributes the
    // property is defined on the object itself: setters are passed over, and the attributes given
    // replace the usual ones.
    if (attribute == V8_PROPERTY_ATTRIBUTE_NONE) {
      return object->Set(context, name, new_value->ToV8(isolate))
          .FromMaybe(false);
    }
    // CEF's flags are translated one by one, so read-only with don't-enum gives ReadOnly |
    // DontEnum.
    int attributes = v8::None;
    if (attribute & V8_PROPERTY_ATTRIBUTE_READONLY)
      attributes |= v8::ReadOnly;
    if (attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)
      attributes |= v8::DontEnum;
    if (attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE)
      attributes |= v8::DontDelete;
    return object
        ->DefineOwnProperty(context, name, new_value->ToV8(isolate),
                            static_cast<v8::PropertyAttribute>(attributes))
        .FromMaybe(false);
  });
}

// A plain assignment, with no attributes to pass; on an array, an index past the end makes it
// longer.
bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  V8ValueImpl* new_value = Impl(value);
  if (index < 0 || !new_value || !new_value->IsValid())
    return false;
  return WithObject(false, true, [&](v8::Isolate* isolate,
                                     v8::Local<v8::Context> context,
                                     v8::Local<v8::Object> object) {
    return object
        ->Set(context, static_cast<uint32_t>(index), new_value->ToV8(isolate))
        .FromMaybe(false);
  });
}

bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  // CEF lists what for-in visits: enumerable string keys, own and
  // inherited, indices included (as text), symbols left out.
  return WithObject(false, false, [&](v8::Isolate* isolate,
                                      v8::Local<v8::Context> context,
                                      v8::Local<v8::Object> object) {
    v8::Local<v8::Array> names;
    if (!object->GetPropertyNames(context).ToLocal(&names))
      return false;
    const uint32_t length = names->Length();
    // Names are added to what |keys| already holds. If one cannot be read the result is false, and
    // those added before it stay in the list.
    for (uint32_t i = 0; i < length; ++i) {
      v8::Local<v8::Value> name;
      v8::Local<v8::String> text;
      if (!names->Get(context, i).ToLocal(&name) ||
          !name->ToString(context).ToLocal(&text))
        return false;
      keys.push_back(FromV8String(isolate, text));
    }
    return true;
  });
}

// 0 stands for an empty array as well as for a value that is no array or cannot be used. Reading
// the length runs no script, so no TryCatch is needed and the last exception is left alone.
int V8ValueImpl::GetArrayLength() {
  v8::Isolate* isolate = IsolateInContext();
  if (!isolate || !IsArray() || handle_.IsEmpty() || !IsValid())
    return 0;
  v8::HandleScope scope(isolate);
  return static_cast<int>(handle_.Get(isolate).As<v8::Array>()->Length());
}

// An empty string means either that the function has no name or that this value is no usable
// function.
CefString V8ValueImpl::GetFunctionName() {
  v8::Isolate* isolate = IsolateInContext();
  if (!isolate || !IsFunction() || handle_.IsEmpty() || !IsValid())
    return CefString();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Value> name =
      handle_.Get(isolate).As<v8::Function>()->GetName();
  if (!name->IsString())
    return CefString();
  return FromV8String(isolate, name.As<v8::String>());
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(
    CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  // No context: the current one.
  return ExecuteFunctionWithContext(nullptr, object, arguments);
}

// Checks all its inputs before it enters a context, then converts them, calls the function and
// wraps the result. Null means a refusal or an exception, and the two can be told apart by the
// recorded exception, which a refusal does not touch. With a context given, none needs to be
// entered beforehand.
CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(
    CefRefPtr<CefV8Context> context,
    CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  v8::Isolate* isolate = V8Runtime::IsolateIfStarted();
  if (!isolate || !IsFunction() || !IsValid() || handle_.IsEmpty())
    return nullptr;
  // CEF refuses an invalid context, a receiver that is no object and any
  // argument that is null or invalid.
  if (context && !context->IsValid())
    return nullptr;
  if (object && (!object->IsValid() || !object->IsObject()))
    return nullptr;
  for (const auto& argument : arguments) {
    if (!argument || !argument->IsValid())
      return nullptr;
  }
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> v8_context;
  if (context) {
    // The application holds contexts through ContextHandle, so the handle's target has to be
    // fetched before the cast.
    v8_context = static_cast<V8ContextImpl*>(
                     ContextHandle::Target(context.get()))->GetV8(isolate);
  } else if (isolate->InContext()) {
    v8_context = isolate->GetCurrentContext();
  }
  // Empty when no context was given and none is entered.
  if (v8_context.IsEmpty())
    return nullptr;
  // Entered before the arguments are converted, since ToV8 can make a Date only inside a context.
  v8::Context::Scope context_scope(v8_context);
  std::vector<v8::Local<v8::Value>> argv;
  for (const auto& argument : arguments)
    argv.push_back(Impl(argument)->ToV8(isolate));
  // Without a receiver the function is called on the context's global object.
  v8::Local<v8::Value> self = object ? Impl(object)->ToV8(isolate)
                                     : v8_context->Global().As<v8::Value>();
  CefRefPtr<CefV8Value> retval;
  {
    v8::TryCatch try_catch(isolate);
    // A call opens a microtask scope of its own, as Blink's calls do: at
    // the outermost one, what the function queued runs before it returns.
    V8ContextImpl::OpenMicrotaskScope();
    v8::MaybeLocal<v8::Value> result =
        handle_.Get(isolate).As<v8::Function>()->Call(
            v8_context, self, static_cast<int>(argv.size()), argv.data());
    // Reached after a throw as well, since V8 reports it by an empty result; that keeps the scope
    // depth balanced.
    V8ContextImpl::CloseMicrotaskScope(isolate);
    v8::Local<v8::Value> value;
    // Caught comes first so that it also runs after a call that went well and clears the last
    // exception.
    if (!Caught(isolate, v8_context, try_catch) && result.ToLocal(&value))
      retval = Wrap(isolate, value, V8ContextImpl::FromV8(v8_context));
  }
  return retval;
}

// A null argument resolves the promise with undefined, but an invalid one is refused. What waits
// on the promise is queued as a microtask, and so runs when the outermost microtask scope closes,
// not within this call.
bool V8ValueImpl::ResolvePromise(CefRefPtr<CefV8Value> arg) {
  V8ValueImpl* value = Impl(arg);
  if (value && !value->IsValid())
    return false;
  return WithObject(false, true, [&](v8::Isolate* isolate,
                                     v8::Local<v8::Context> context,
                                     v8::Local<v8::Object> object) {
    // Needed before the cast below, which is valid for a promise but not for other objects.
    if (!object->IsPromise())
      return false;
    // Any pending promise: V8's resolver is the promise itself.
    v8::Local<v8::Value> resolution =
        value ? value->ToV8(isolate) : v8::Undefined(isolate).As<v8::Value>();
    return object.As<v8::Promise::Resolver>()
        ->Resolve(context, resolution)
        .FromMaybe(false);
  });
}

bool V8ValueImpl::RejectPromise(const CefString& error_message) {
  // The reason is an Error with the message, made in the current context.
  return WithObject(false, true, [&](v8::Isolate* isolate,
                                     v8::Local<v8::Context> context,
                                     v8::Local<v8::Object> object) {
    if (!object->IsPromise())
      return false;
    return object.As<v8::Promise::Resolver>()
        ->Reject(context, v8::Exception::Error(ToV8String(
                              isolate, error_message.ToString16())))
        .FromMaybe(false);
  });
}

}  // namespace cefsim

using cefsim::V8ValueImpl;

namespace cefsim {

// Makes a value with a kind but neither handle nor context, so it needs no running V8. The caller
// fills in the data, and ToV8 builds the V8 value when it is first passed to script.
CefRefPtr<ScriptValue> NewDetachedValue(ScriptValue::Kind kind) {
  return new V8ValueImpl(kind);
}

}  // namespace cefsim

// Needs an entered context, and the array turns invalid with it. V8 takes a negative length as 0.
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  v8::Isolate* isolate = cefsim::IsolateInContext();
  if (!isolate)
    return nullptr;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  return V8ValueImpl::Wrap(isolate, v8::Array::New(isolate, length),
                           cefsim::V8ContextImpl::FromV8(context));
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(
    CefRefPtr<CefV8Accessor> accessor,
    CefRefPtr<CefV8Interceptor> interceptor) {
  v8::Isolate* isolate = cefsim::IsolateInContext();
  // Objects that call back into the application are not simulated.
  if (!isolate || interceptor)
    return nullptr;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  return V8ValueImpl::Wrap(isolate, v8::Object::New(isolate),
                           cefsim::V8ContextImpl::FromV8(context));
}

// The value returned is the one to pass to script and later to settle through ResolvePromise or
// RejectPromise.
CefRefPtr<CefV8Value> CefV8Value::CreatePromise() {
  v8::Isolate* isolate = cefsim::IsolateInContext();
  if (!isolate)
    return nullptr;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return nullptr;
  // The resolver is the promise itself.
  return V8ValueImpl::Wrap(isolate, resolver->GetPromise(),
                           cefsim::V8ContextImpl::FromV8(context));
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(
    const CefString& name,
    CefRefPtr<CefV8Handler> handler) {
  v8::Isolate* isolate = cefsim::IsolateInContext();
  if (!isolate || !handler)
    return nullptr;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  cefsim::V8ContextImpl* owner = cefsim::V8ContextImpl::FromV8(context);
  // The context has to own the handler's record, so without a valid owner no function can be made.
  if (!owner || !owner->IsValid())
    return nullptr;
  // V8 gets the record's bare address. The record remains after the context is invalidated, with
  // its handler cleared, and CallNative tests for that.
  cefsim::NativeFunction* function = owner->AddFunction(name, handler);
  v8::Local<v8::Function> fn;
  if (!v8::Function::New(context, &cefsim::CallNative,
                         v8::External::New(isolate, function))
           .ToLocal(&fn))
    return nullptr;
  // This is the name script sees; the handler is given the copy kept in the record.
  fn->SetName(cefsim::ToV8String(isolate, name.ToString16()));
  return V8ValueImpl::Wrap(isolate, fn, owner);
}
