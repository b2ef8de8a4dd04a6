#include "cefsim/runtime/duktape/duktape_value_impl.h"

#include <cmath>

#include "cefsim/runtime/duktape/duktape_runtime.h"

namespace cefsim {
namespace {

// Every CefV8Value of this library is a DuktapeValueImpl.
DuktapeValueImpl* Impl(const CefRefPtr<CefV8Value>& value) {
  return static_cast<DuktapeValueImpl*>(value.get());
}

// Whether the object at |index| is a Date: the heap's own
// Date.prototype.getTime accepts nothing else, whatever a page did to its
// globals.
bool IsDateObject(duk_context* ctx, duk_idx_t index) {
  index = duk_normalize_index(ctx, index);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kDateGetTimeKey);
  duk_remove(ctx, -2);
  duk_dup(ctx, index);
  const bool is_date = duk_pcall_method(ctx, 0) == DUK_EXEC_SUCCESS;
  duk_pop(ctx);
  return is_date;
}

// Calls a CreateFunction handler, with Execute's rules for the outcome.
// Leaves the call's value on top and returns true, or leaves an error to
// throw and returns false. Every C++ object is gone when it returns, so
// that the throw (a longjmp) skips no destructor.
bool RunHandler(duk_context* ctx) {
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
  CefRefPtr<DuktapeContextImpl> keep(owner);
  std::u16string error;
  bool has_result = false;
  {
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
    if (handler->Execute(name, object, arguments, retval, exception)) {
      DuktapeValueImpl* result = Impl(retval);
      if (!exception.empty()) {
        error = exception.ToString16();
      } else if (result && result->IsValid()) {
        result->Push(ctx);
        has_result = true;
      }
    }
  }
  if (!error.empty()) {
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
  return duk_throw(ctx);
}

}  // namespace

CefRefPtr<DuktapeValueImpl> DuktapeValueImpl::Wrap(
    duk_context* ctx, duk_idx_t index, DuktapeContextImpl* context) {
  index = duk_normalize_index(ctx, index);
  Kind kind;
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
      kind = duk_is_symbol(ctx, index) ? Kind::kOther : Kind::kString;
      break;
    case DUK_TYPE_OBJECT:
    case DUK_TYPE_BUFFER:
    case DUK_TYPE_LIGHTFUNC:
      kind = IsDateObject(ctx, index) ? Kind::kDate : Kind::kObject;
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
    case Kind::kObject:
    case Kind::kOther:
      impl->SetShape(duk_is_array(ctx, index), duk_is_function(ctx, index));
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
  if (Stashed() && context_ && context_->IsValid())
    DropStashedValue(DuktapeRuntime::WorkThread(), context_->id(), stash_id_);
}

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

bool DuktapeValueImpl::IsValid() {
  // An object seen in a document that has gone can no longer be used.
  return !context_ || context_->IsValid() ||
         (kind() != Kind::kObject && kind() != Kind::kDate);
}

bool DuktapeValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  DuktapeValueImpl* other = Impl(that);
  if (!other)
    return false;
  if (other == this)
    return true;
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
  if (IsDouble() && other->IsDouble())
    return number() == other->number();
  if (kind() != other->kind())
    return false;
  switch (kind()) {
    case Kind::kBool:
      return bool_value() == other->bool_value();
    case Kind::kString:
      return string() == other->string();
    default:
      return kind() == Kind::kUndefined || kind() == Kind::kNull;
  }
}

duk_context* DuktapeValueImpl::PushObject(DuktapeContextImpl** work_context) {
  if (!IsObject() || !Stashed() || !IsValid())
    return nullptr;
  *work_context = DuktapeContextImpl::WorkContext(context_.get());
  if (!*work_context)
    return nullptr;
  duk_context* work = DuktapeRuntime::WorkThread();
  Push(work);
  return work;
}

bool DuktapeValueImpl::HasValue(const CefString& key) {
  DuktapeContextImpl* context = nullptr;
  duk_context* work = PushObject(&context);
  if (!work)
    return false;
  PushText(work, key.ToString16());
  const bool ok = Protected(work, 2, 1, [](duk_context* c) -> duk_ret_t {
    duk_push_boolean(c, duk_has_prop(c, -2));
    return 1;
  });
  const bool has = ok && duk_get_boolean(work, -1);
  duk_pop(work);
  return has;
}

bool DuktapeValueImpl::DeleteValue(const CefString& key) {
  DuktapeContextImpl* context = nullptr;
  duk_context* work = PushObject(&context);
  if (!work)
    return false;
  PushText(work, key.ToString16());
  const bool ok = Protected(work, 2, 1, [](duk_context* c) -> duk_ret_t {
    duk_push_boolean(c, duk_del_prop(c, -2));
    return 1;
  });
  const bool deleted = ok && duk_get_boolean(work, -1);
  duk_pop(work);
  return deleted;
}

CefRefPtr<CefV8Value> DuktapeValueImpl::GetValue(const CefString& key) {
  DuktapeContextImpl* context = nullptr;
  duk_context* work = PushObject(&context);
  if (!work)
    return nullptr;
  PushText(work, key.ToString16());
  const bool ok = Protected(work, 2, 1, [](duk_context* c) -> duk_ret_t {
    duk_get_prop(c, -2);
    return 1;
  });
  CefRefPtr<CefV8Value> value;
  if (ok)
    value = Wrap(work, -1, context);
  duk_pop(work);
  return value;
}

bool DuktapeValueImpl::SetValue(const CefString& key,
                                CefRefPtr<CefV8Value> value,
                                PropertyAttribute attribute) {
  DuktapeValueImpl* new_value = Impl(value);
  if (!new_value)
    return false;
  DuktapeContextImpl* context = nullptr;
  duk_context* work = PushObject(&context);
  if (!work)
    return false;
  PushText(work, key.ToString16());
  new_value->Push(work);
  duk_uint_t flags = 0;
  if (attribute != V8_PROPERTY_ATTRIBUTE_NONE) {
    flags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WRITABLE |
            DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_CONFIGURABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY))
      flags |= DUK_DEFPROP_WRITABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM))
      flags |= DUK_DEFPROP_ENUMERABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE))
      flags |= DUK_DEFPROP_CONFIGURABLE;
  }
  const bool ok = Protected(work, 3, 1, [flags](duk_context* c) -> duk_ret_t {
    if (flags == 0)
      duk_put_prop(c, -3);  // a plain assignment
    else
      duk_def_prop(c, -3, flags);
    duk_push_true(c);
    return 1;
  });
  duk_pop(work);
  return ok;
}

int DuktapeValueImpl::GetArrayLength() {
  if (!IsArray() || !IsValid() || !Stashed())
    return 0;
  duk_context* work = DuktapeRuntime::WorkThread();
  Push(work);
  const int length =
      duk_is_array(work, -1) ? static_cast<int>(duk_get_length(work, -1)) : 0;
  duk_pop(work);
  return length;
}

CefString DuktapeValueImpl::GetFunctionName() {
  if (!IsFunction() || !IsValid() || !Stashed())
    return CefString();
  duk_context* work = DuktapeRuntime::WorkThread();
  Push(work);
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
  if (!IsFunction() || !IsValid() || !Stashed())
    return nullptr;
  DuktapeContextImpl* context = DuktapeContextImpl::WorkContext(context_.get());
  if (!context)
    return nullptr;
  duk_context* work = DuktapeRuntime::WorkThread();
  const duk_idx_t top = duk_get_top(work);
  Push(work);
  if (DuktapeValueImpl* receiver = Impl(object))
    receiver->Push(work);
  else
    context->PushGlobal(work);
  for (const auto& argument : arguments) {
    if (DuktapeValueImpl* impl = Impl(argument))
      impl->Push(work);
    else
      duk_push_undefined(work);
  }
  CefRefPtr<CefV8Value> result;
  if (duk_pcall_method(work, static_cast<duk_idx_t>(arguments.size())) ==
      DUK_EXEC_SUCCESS)
    result = Wrap(work, -1, context);
  duk_set_top(work, top);
  return result;
}

}  // namespace cefsim

using cefsim::DuktapeValueImpl;

namespace cefsim {

CefRefPtr<ScriptValue> NewDetachedValue(ScriptValue::Kind kind) {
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
