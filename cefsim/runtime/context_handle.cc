#include "cefsim/runtime/context_handle.h"

#include <unordered_set>

namespace cefsim {
namespace {

// Every live handle: without RTTI this is how one is told from an engine's
// object. Contexts live on the renderer's main thread only. Never destroyed:
// a handle that the application lets go at exit still finds it.
std::unordered_set<const CefV8Context*>& Handles() {
  static auto* handles = new std::unordered_set<const CefV8Context*>();
  return *handles;
}

}  // namespace

ContextHandle::ContextHandle(CefRefPtr<CefV8Context> target)
    : target_(target) {
  Handles().insert(this);
}

ContextHandle::~ContextHandle() { Handles().erase(this); }

CefRefPtr<CefV8Context> ContextHandle::New(CefRefPtr<CefV8Context> context) {
  if (!context)
    return nullptr;
  return new ContextHandle(Target(context.get()));
}

CefV8Context* ContextHandle::Target(CefV8Context* context) {
  if (context && Handles().count(context))
    return static_cast<ContextHandle*>(context)->target_.get();
  return context;
}

}  // namespace cefsim
